# Archives of the service program.
set(_va_libs vaxol22lib vaxcommon vaxsim)
vax_add_test(tst_arhengine SOURCES tst_arhengine.cpp LIBS ${_va_libs} TIMEOUT 120)
vax_add_test(tst_arhviews SOURCES tst_arhviews.cpp LIBS ${_va_libs} TIMEOUT 120)
vax_add_test(tst_arhcommands SOURCES tst_arhcommands.cpp consolefixture.h LIBS ${_va_libs} TIMEOUT 150)
