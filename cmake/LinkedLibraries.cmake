# Reads the shared libraries a program of a library below the windows needs
# (<library>_alone: its NEEDED entries, or the DLLs it imports), and those
# they need in turn, and fails when one of them is a Qt module the library
# does not declare (cmake/VaxLayers.cmake). What counts is what the linker
# took, however the library named it: Qt6::Widgets, $<LINK_ONLY:...>,
# Qt6Widgets, -lQt6Widgets or a path to the file alike, or a shared library
# of its own or of the system that needs Qt Widgets: the library then runs
# on Qt Widgets too, though its program names only the library in between.
#
# The names needed are found as the loader finds them (LDD: ldd, which
# follows the RUNPATH or RPATH, the environment and the system's folders),
# and each file found is read with TOOL, so that the message can tell the
# way to the module. A Qt module is not walked into: one declared brings
# what it needs (Qt Sql needs Qt Core; Qt Gui needs no Qt Widgets either),
# one not declared fails where it is met. Without LDD (a cross-build,
# Windows) only the program's own entries are read.
#
#   cmake -DTOOL=<objdump or readelf> [-DLDD=<ldd>] -DPROGRAM=<file>
#         -DLIBRARY=<name> -DMODULES=<declared Qt modules, comma-separated>
#         -DSTAMP=<file> -P LinkedLibraries.cmake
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

# The names of the shared libraries `file` needs, into `out`.
function(needed_by file out)
  execute_process(COMMAND "${TOOL}" ${args} "${file}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "LinkedLibraries: ${TOOL} ${args} ${file} failed (${rc}):\n${err}")
  endif()
  # ELF: "NEEDED  libQt6Core.so.6" (objdump) or "(NEEDED)  Shared library:
  # [libQt6Core.so.6]" (readelf); PE: "DLL Name: Qt6Core.dll" (objdump). (The
  # brackets go first: a list item with an open one swallows the items
  # after.) A library without a name of its own is needed by its path.
  string(REGEX REPLACE "[][]" " " text "${text}")
  string(REGEX MATCHALL "NEEDED\\)?[ \t]+(Shared library:[ \t]+)?[-A-Za-z0-9_.+/]+|DLL Name:[ \t]*[-A-Za-z0-9_.+]+"
         lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[-A-Za-z0-9_.+/]+$" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

needed_by("${PROGRAM}" direct)
if(NOT direct)
  # A program linked statically needs no shared library, and this check has
  # nothing to read there.
  message(WARNING "${LIBRARY}: ${PROGRAM} needs no shared library that ${TOOL} shows; "
                  "what it linked is not checked")
endif()

# Where the loader finds each library needed: ldd's "name => path (address)",
# and the loader itself by its path alone.
set(walk OFF)
if(LDD AND NOT direct MATCHES "\\.dll")
  execute_process(COMMAND "${LDD}" "${PROGRAM}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "LinkedLibraries: ${LDD} ${PROGRAM} failed (${rc}):\n${err}${text}")
  endif()
  set(walk ON)
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  foreach(line IN LISTS text)
    if(line MATCHES "^[ \t]*([^ \t]+) => not found")
      set("found_${CMAKE_MATCH_1}" "")
    elseif(line MATCHES "^[ \t]*([^ \t]+) => (.+) \\(0x[0-9a-fA-F]+\\)$")
      set("found_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^[ \t]*(/.+) \\(0x[0-9a-fA-F]+\\)$")
      set(path "${CMAKE_MATCH_1}")
      get_filename_component(base "${path}" NAME)
      set("found_${path}" "${path}")
      set("found_${base}" "${path}")
    endif()
  endforeach()
endif()

# Every library needed, from the program on; via_<name>: the libraries
# between the program and it.
set(todo ${direct})
set(seen ${direct})
set(undeclared "")
set(unfound "")
while(todo)
  list(POP_FRONT todo name)
  get_filename_component(base "${name}" NAME)
  if(via_${name})
    string(REPLACE ";" ", " through " (through ${via_${name}})")
  else()
    set(through "")
  endif()
  # libQt6Widgets.so.6, Qt6Widgets.dll, libQt6Core5Compat.so.6 ...
  if(base MATCHES "^(lib)?Qt[0-9]*([A-Za-z][A-Za-z0-9]*)\\.(so|dll)")
    set(module "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_3 STREQUAL "dll" AND NOT module IN_LIST MODULES)
      # A debug build of Qt on Windows: Qt6Cored.dll.
      string(REGEX REPLACE "d$" "" module "${module}")
    endif()
    if(NOT module IN_LIST MODULES)
      list(APPEND undeclared "${name}${through}")
    endif()
    continue()
  endif()
  if(NOT walk)
    continue()
  endif()
  if(DEFINED "found_${name}")
    set(file "${found_${name}}")
  elseif(IS_ABSOLUTE "${name}")
    set(file "${name}")
  else()
    set(file "")
  endif()
  if(NOT file OR NOT EXISTS "${file}")
    list(APPEND unfound "${name}${through}")
    continue()
  endif()
  needed_by("${file}" next)
  foreach(n IN LISTS next)
    if(NOT n IN_LIST seen)
      list(APPEND seen "${n}")
      list(APPEND todo "${n}")
      set(via_${n} ${via_${name}} "${name}")
    endif()
  endforeach()
endwhile()

if(undeclared)
  string(REPLACE ";" ", " undeclared "${undeclared}")
  string(REPLACE ";" ", " MODULES "${MODULES}")
  message(FATAL_ERROR "${LIBRARY} lies below the windows and declares the Qt modules ${MODULES}, "
                      "but linked alone it needs ${undeclared} (${PROGRAM}). Take the link to that "
                      "module, or to the library through which it is needed, out of ${LIBRARY}, or "
                      "the code that needs it into a window library.")
endif()
if(unfound)
  # What such a library needs cannot be read; the program would not start
  # either.
  string(REPLACE ";" ", " unfound "${unfound}")
  message(FATAL_ERROR "${LIBRARY} lies below the windows, and linked alone it needs ${unfound}, "
                      "which the loader does not find (${LDD} ${PROGRAM}): what that needs in turn "
                      "cannot be read. Give the library a run path (RPATH) or link it by a target.")
endif()
file(TOUCH "${STAMP}")
