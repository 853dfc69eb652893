# vax_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [NO_SHARED_PCH])
# Builds one Qt Test executable and registers it with CTest. Every test runs
# offscreen, in its own working folder under the build tree (copies of one
# program started side by side share that folder: a test keeps its files in a
# temporary folder of its own). Every test program gets the test support
# (tests/support: waits on conditions, a watchdog that reports where the
# program is stuck shortly before its time-out, VAX_TEST_TIMEOUT, and the check
# of the boxes a test declares and of those it did not), on Qt Core; the part
# with widgets (the check of every message box) only when one of its LIBS has
# Qt Widgets, itself or through what it links, so that the tests of the
# libraries below the windows link no widget. NO_SHARED_PCH: the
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
# Whether `out`: one of the targets given links Qt Widgets, itself or through
# the targets it links.
function(_vax_links_widgets out)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo t)
    if(t MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(t "${CMAKE_MATCH_1}")
    endif()
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6?::Widgets$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${t} OR t MATCHES "^Qt6?::")
      continue()
    endif()
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      if(libs)
        list(APPEND todo ${libs})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(vax_add_test name)
  cmake_parse_arguments(T "NO_SHARED_PCH" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  _vax_links_widgets(widgets ${T_LIBS})
  # The objects of an object library come only with a direct link: both
  # parts are named.
  if(widgets)
    set(parts vaxtestcore vaxtestwidgets)
    set(support vaxtestwidgets)
  else()
    set(parts vaxtestcore)
    set(support vaxtestcore)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${parts} ${T_LIBS})
  target_compile_options(${name} PRIVATE ${VAX_TEST_COMPILE_OPTIONS})
  if(NOT T_NO_SHARED_PCH)
    target_compile_options(${name} PRIVATE ${VAX_TEST_PCH_OPTIONS})
    set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR "${VAX_TEST_BUILDDIR}")
    target_precompile_headers(${name} REUSE_FROM ${support})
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
