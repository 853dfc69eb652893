# Settings workflows, group engine, groups C and MX, configuration file,
# clock, summer time, profile and conflict check.
vax_add_test(tst_conf_workflows SOURCES tst_workflows.cpp flowrig.h confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
vax_add_test(tst_conf_configfile SOURCES tst_configfile.cpp flowrig.h confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
vax_add_test(tst_conf_clockprofile SOURCES tst_clockprofile.cpp flowrig.h confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
vax_add_test(tst_conf_conflict SOURCES tst_conflict.cpp flowrig.h confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
# The whole road through the main window's menu, the settings form's buttons
# and the file dialogs.
vax_add_test(tst_conf_road SOURCES tst_road.cpp flowrig.h confrig.h LIBS vaxoconflib confsim TIMEOUT 120)
