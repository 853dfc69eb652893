# Settings-form rows of tabs M and P.
target_sources(vaxoconflib PRIVATE formtable_mp.cpp)
