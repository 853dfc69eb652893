# Tests of the configurator frame: transport, identification and probe, main window.
vax_add_test(tst_conf_transport SOURCES tst_transport.cpp confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
vax_add_test(tst_conf_ident SOURCES tst_ident.cpp confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
vax_add_test(tst_conf_mainwindow SOURCES tst_mainwindow.cpp confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
