# Archive tables and download benchmark.
add_executable(bench_archive bench_archive.cpp)
target_link_libraries(bench_archive PRIVATE vaxol22lib vaxcommon vaxsim)
