# vax_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
# Builds one Qt Test executable and registers it with CTest. Every test runs
# offscreen, in its own working folder under the build tree (copies of one
# program started side by side share that folder: a test keeps its files in a
# temporary folder of its own). Every test program gets the test support
# (tests/support: waits on conditions, a watchdog that reports where the
# program is stuck shortly before its time-out, VAX_TEST_TIMEOUT, and the check
# that fails a test on a message box it did not declare).
set(VAX_LSAN_SUPP "${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
function(vax_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vaxtestsupport ${T_LIBS})
  set(wd "${CMAKE_BINARY_DIR}/testrun/${name}")
  file(MAKE_DIRECTORY "${wd}")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY "${wd}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(cost 0)
  foreach(entry ${VAX_TEST_COSTS})
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_tests_properties(${name} PROPERTIES
    COST ${cost}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VAX_TEST_TIMEOUT=${T_TIMEOUT};QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;LSAN_OPTIONS=suppressions=${VAX_LSAN_SUPP};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/xdg-runtime")
file(CHMOD "${CMAKE_BINARY_DIR}/xdg-runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
