# Reads the shared libraries a program of a library below the windows was
# linked against (<library>_alone: its NEEDED entries, or the DLLs it
# imports) and fails when one of them is a Qt module the library does not
# declare (cmake/VaxLayers.cmake). What counts is what the linker took,
# however the library named it: Qt6::Widgets, $<LINK_ONLY:...>, Qt6Widgets,
# -lQt6Widgets or a path to the file alike.
#
#   cmake -DTOOL=<objdump or readelf> -DPROGRAM=<file> -DLIBRARY=<name>
#         -DMODULES=<declared Qt modules, comma-separated> -DSTAMP=<file>
#         -P LinkedLibraries.cmake
cmake_minimum_required(VERSION 3.22)
foreach(v TOOL PROGRAM LIBRARY MODULES STAMP)
  if(NOT ${v})
    message(FATAL_ERROR "LinkedLibraries: ${v} is required")
  endif()
endforeach()
string(REPLACE "," ";" MODULES "${MODULES}")
get_filename_component(tool_name "${TOOL}" NAME)
if(tool_name MATCHES "readelf")
  set(args -d)
else()
  set(args -p)
endif()
execute_process(COMMAND "${TOOL}" ${args} "${PROGRAM}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "LinkedLibraries: ${TOOL} ${args} ${PROGRAM} failed (${rc}):\n${err}")
endif()
# ELF: "NEEDED  libQt6Core.so.6" (objdump) or "(NEEDED)  Shared library:
# [libQt6Core.so.6]" (readelf); PE: "DLL Name: Qt6Core.dll" (objdump). (The
# brackets go first: a list item with an open one swallows the items after.)
string(REGEX REPLACE "[][]" " " out "${out}")
string(REGEX MATCHALL "NEEDED\\)?[ \t]+(Shared library:[ \t]+)?[-A-Za-z0-9_.+]+|DLL Name:[ \t]*[-A-Za-z0-9_.+]+"
       lines "${out}")
set(needed "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "[-A-Za-z0-9_.+]+$" name "${line}")
  list(APPEND needed "${name}")
endforeach()
if(NOT needed)
  # A program linked statically needs no shared library, and this check has
  # nothing to read there.
  message(WARNING "${LIBRARY}: ${PROGRAM} needs no shared library that ${TOOL} shows; "
                  "what it linked is not checked")
endif()
set(undeclared "")
foreach(name IN LISTS needed)
  # libQt6Widgets.so.6, Qt6Widgets.dll, libQt6Core5Compat.so.6 ...
  if(name MATCHES "^(lib)?Qt[0-9]*([A-Za-z][A-Za-z0-9]*)\\.(so|dll)")
    set(module "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_3 STREQUAL "dll" AND NOT module IN_LIST MODULES)
      # A debug build of Qt on Windows: Qt6Cored.dll.
      string(REGEX REPLACE "d$" "" module "${module}")
    endif()
    if(NOT module IN_LIST MODULES)
      list(APPEND undeclared "${name}")
    endif()
  endif()
endforeach()
if(undeclared)
  string(REPLACE ";" ", " undeclared "${undeclared}")
  string(REPLACE ";" ", " MODULES "${MODULES}")
  message(FATAL_ERROR "${LIBRARY} lies below the windows and declares the Qt modules ${MODULES}, "
                      "but linked alone it needs ${undeclared} (${PROGRAM}). Take the link to that "
                      "module out of ${LIBRARY}, or the code that needs it into a window library.")
endif()
file(TOUCH "${STAMP}")
