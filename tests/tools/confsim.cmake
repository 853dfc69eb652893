# Simulated text-protocol controller of the configurator.
vax_add_test(tst_confsim SOURCES tst_confsim.cpp LIBS confsim TIMEOUT 60)
