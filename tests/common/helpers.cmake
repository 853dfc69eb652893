# Calendar, texts, INI, messages, register blocks, archive formats.
vax_add_test(tst_cp1251_ini SOURCES tst_cp1251_ini.cpp LIBS vaxcommon TIMEOUT 60)
vax_add_test(tst_dtfun SOURCES tst_dtfun.cpp LIBS vaxcommon TIMEOUT 60)
vax_add_test(tst_suplfunc SOURCES tst_suplfunc.cpp LIBS vaxcommon TIMEOUT 60)
vax_add_test(tst_question SOURCES tst_question.cpp LIBS vaxcommon TIMEOUT 60)
vax_add_test(tst_archrec SOURCES tst_archrec.cpp LIBS vaxcommon vaxsim TIMEOUT 60)
vax_add_test(tst_regblocks SOURCES tst_regblocks.cpp LIBS vaxcommon vaxsim TIMEOUT 120)
