# vax_add_test(...)
