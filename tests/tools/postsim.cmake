# Simulated loading-post controller.
vax_add_test(tst_postsim SOURCES tst_postsim.cpp LIBS postsimlib vaxcommon TIMEOUT 90)
target_compile_definitions(tst_postsim PRIVATE POSTSIM_EXE="$<TARGET_FILE:postsim>")
add_dependencies(tst_postsim postsim)
