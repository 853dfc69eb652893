# Shared small forms (state flags, requisites, about).
target_sources(vaxcommon PRIVATE
  sitprz.h sitprz.cpp
  firm.h firm.cpp
  about.h about.cpp
)
