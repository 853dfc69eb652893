# Archives of the service program.
set(_va_libs vaxol22lib vaxcommon vaxsim)
vax_add_test(tst_arhengine SOURCES tst_arhengine.cpp LIBS ${_va_libs} TIMEOUT 120)
