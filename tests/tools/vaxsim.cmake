# Simulator vaxsim
vax_add_test(tst_vaxsim SOURCES tst_vaxsim.cpp LIBS vaxsim TIMEOUT 120)
target_compile_definitions(tst_vaxsim PRIVATE VAXSIM_BIN="$<TARGET_FILE:vaxsim_app>")
add_dependencies(tst_vaxsim vaxsim_app)
