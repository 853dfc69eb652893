# Parsers and parameter items (also under comma-decimal locales).
vax_add_test(tst_confitems SOURCES tst_confitems.cpp LIBS vaxoconflib TIMEOUT 60)
# Registry against the generated settings form; screenshots of the top tabs.
vax_add_test(tst_confform SOURCES tst_confform.cpp LIBS vaxoconflib TIMEOUT 120)
