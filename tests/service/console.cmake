# Service console: start sequence, status thread, clock, settings, flag files.
set(_vc_libs vaxol22lib vaxcommon vaxsim)
vax_add_test(tst_console_start SOURCES tst_console_start.cpp consolefixture.h LIBS ${_vc_libs} TIMEOUT 120)
vax_add_test(tst_console_thread SOURCES tst_console_thread.cpp consolefixture.h LIBS ${_vc_libs} TIMEOUT 120)
vax_add_test(tst_console_clock SOURCES tst_console_clock.cpp consolefixture.h LIBS ${_vc_libs} TIMEOUT 120)
vax_add_test(tst_console_settings SOURCES tst_console_settings.cpp consolefixture.h LIBS ${_vc_libs} TIMEOUT 120)
vax_add_test(tst_console_flagfiles SOURCES tst_console_flagfiles.cpp consolefixture.h LIBS ${_vc_libs} TIMEOUT 120)
