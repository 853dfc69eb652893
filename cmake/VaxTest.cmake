# vax_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [NO_SHARED_PCH])
# Builds one Qt Test executable and registers it with CTest. Every test runs
# offscreen, in its own working folder under the build tree (copies of one
# program started side by side share that folder: a test keeps its files in a
# temporary folder of its own). Every test program gets the test support
# (tests/support: waits on conditions, a watchdog that reports where the
# program is stuck shortly before its time-out, VAX_TEST_TIMEOUT, and the check
# that fails a test on a message box it did not declare). NO_SHARED_PCH: the
# program parses its Qt headers itself, as one whose Qt modules define macros
# the shared precompiled header was not made with (Qt Serial Bus brings Qt
# Network, and Qt Test's headers test QT_NETWORK_LIB).
set(VAX_LSAN_SUPP "${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
# Compile options of the test programs alone, after the build type's flags
# (scripts/test.sh builds them without optimisation: a test program is glue
# around the libraries it tries, and optimising it took half of the build).
set(VAX_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test programs")
# Every test program reuses one precompiled header of the Qt headers
# (tests/CMakeLists.txt), which holds only where the macros are the same: so
# one build folder for Qt Test's QFINDTESTDATA, and no source folder (Qt Test
# defines each target's own, which no test uses).
set(VAX_TEST_BUILDDIR "${CMAKE_BINARY_DIR}/tests")
set(VAX_TEST_PCH_OPTIONS -UQT_TESTCASE_SOURCEDIR)
# A test program that runs longer than this (its cost, in seconds under the
# sanitizers) runs as several CTest tests, parts of about this length, each
# running every n-th of its cases (cmake/RunTestPart.cmake): they run side by
# side, and the suite is not held up by its longest program.
set(VAX_TEST_PART_SECONDS 15)
function(vax_add_test name)
  cmake_parse_arguments(T "NO_SHARED_PCH" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vaxtestsupport ${T_LIBS})
  target_compile_options(${name} PRIVATE ${VAX_TEST_COMPILE_OPTIONS})
  if(NOT T_NO_SHARED_PCH)
    target_compile_options(${name} PRIVATE ${VAX_TEST_PCH_OPTIONS})
    set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR "${VAX_TEST_BUILDDIR}")
    target_precompile_headers(${name} REUSE_FROM vaxtestsupport)
  endif()
  set(wd "${CMAKE_BINARY_DIR}/testrun/${name}")
  file(MAKE_DIRECTORY "${wd}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(cost 0)
  foreach(entry ${VAX_TEST_COSTS})
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  math(EXPR parts "(${cost} + ${VAX_TEST_PART_SECONDS} - 1) / ${VAX_TEST_PART_SECONDS}")
  if(parts LESS_EQUAL 1)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY "${wd}")
    set(tests ${name})
  else()
    # name/1 … name/n; copies of one program share its working folder, as
    # copies started side by side always may.
    set(tests "")
    foreach(part RANGE 1 ${parts})
      add_test(NAME ${name}/${part}
               COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DPART=${part} -DPARTS=${parts}
                       -P ${CMAKE_SOURCE_DIR}/cmake/RunTestPart.cmake
               WORKING_DIRECTORY "${wd}")
      list(APPEND tests ${name}/${part})
    endforeach()
    math(EXPR cost "${cost} / ${parts}")
  endif()
  set_tests_properties(${tests} PROPERTIES
    COST ${cost}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VAX_TEST_TIMEOUT=${T_TIMEOUT};QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;LSAN_OPTIONS=suppressions=${VAX_LSAN_SUPP};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/xdg-runtime")
file(CHMOD "${CMAKE_BINARY_DIR}/xdg-runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
