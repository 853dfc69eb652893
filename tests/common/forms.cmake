# Shared small forms and the flag-description file rules.
vax_add_test(tst_forms SOURCES tst_forms.cpp LIBS vaxcommon TIMEOUT 60)
