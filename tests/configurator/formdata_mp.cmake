# Settings-form rows of tabs M and P against the parameter list.
vax_add_test(tst_formtable_mp SOURCES tst_formtable_mp.cpp LIBS vaxoconflib TIMEOUT 60)
