# The libraries below the windows, and the Qt modules they may use.
#
# A Qt module's own target (Qt6::Core, Qt6::Sql, ...) gives its users two
# include folders: the module's (for <QString>) and Qt's include root (for
# <QtCore/QString>). The root holds the headers of every installed module, Qt
# Widgets among them, so through it <QtWidgets/QDialog> compiles anywhere. A
# library below the windows therefore links Qt through VaxQt::<module>
# instead: the module's definitions, options and library, its own include
# folder, and in place of Qt's root a root of its own in the build folder
# (qtheaders/<module>/) that holds that module's headers alone. What links
# only these reaches no header of a module it does not declare:
# <QtWidgets/QDialog> is "No such file or directory" there.
#
# vax_widget_free(<library> QT <modules...>) declares such a library with the
# Qt modules it uses (VaxQt::<module> each, which it links itself), and the
# build holds it to that. The checks that hold look at what the compiler and
# the linker were given, however a link, a folder or an option is spelled:
#  - the library compiles one more source of its own, the probe
#    cmake/WidgetProbe.cpp, with its own compile command (include folders,
#    definitions and compile options, also an include folder given as an
#    option, and those of its folder): the source fails to compile, and so
#    the build, when a header of Qt Widgets, Qt Gui or Qt Print Support is
#    found from there. A source of the library with include folders or
#    options of its own (source properties) gets a probe of its own with the
#    same properties (_vax_probe_own_sources()). A probe compiles with the
#    precompiled header that the library's sources get (its own, or one it
#    reuses), and any forced include (-include), which go in before the
#    probe's first line and hold what their own compile read, found or not
#    from the library: the probe fails when Qt Widgets', Gui's or Print
#    Support's headers were read there (the macros they define), and when
#    the library reuses the precompiled header of a target other than a
#    library held itself that declares no Qt module the library does not
#    (read when the build is generated: _vax_probe_pch()). Each probe's
#    message names the library, and the source;
#  - <library>_alone links the whole library (every object in it, also those
#    no program uses) and the libraries it links into a program of its own:
#    a symbol that nothing linked defines (a QDialog declared by hand) fails
#    the link, and cmake/LinkedLibraries.cmake then reads the shared
#    libraries the program needs (its NEEDED entries, or the DLLs it
#    imports), and what those need in turn, found as the loader finds them
#    (ldd): the build fails when one of them is a Qt module the library
#    does not declare (Qt6Widgets linked by its plain name, through
#    $<LINK_ONLY:...>, as a linker option, or needed by a shared library
#    that the library links).
# Besides, configure fails early when the library links a Qt module's own
# target (Qt6::X) itself or through a library it links, in the plain
# spelling: that target's include root reaches every module; and when it
# reuses the precompiled header of a target other than a library held
# itself that declares no Qt module it does not
# (PRECOMPILE_HEADERS_REUSE_FROM, however and wherever set before the end of
# the configuration), naming the two.
# What the checks do not see: a header of Qt Widgets read by a library that
# the library links and that is not held itself (or by an object library),
# with its own compile command, when nothing of Qt Widgets ends up linked
# (code of its headers alone); code of those headers in a precompiled header
# or a forced include whose macros (include guards) were undefined after it;
# and a library opened while the program runs (dlopen, a Qt plugin).
# The probes and the programs are made where VAX_LAYER_CHECKS is on (the main
# build; the fuzz targets' build reuses the libraries without them). Reading
# what was linked needs objdump or readelf (found by CMake with the
# compiler), reading it through the libraries needed ldd (not where the
# build is a cross-build or for Windows), and the programs alone GCC or
# Clang off Apple: elsewhere configure says so and those checks are skipped
# or read the program's own entries only.
include_guard(GLOBAL)

set(VAX_QT_HEADER_ROOTS "${CMAKE_BINARY_DIR}/qtheaders")
set(VAX_LAYERS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# A configure warning told once (flag: a global property naming it).
function(_vax_warn_once flag)
  get_property(told GLOBAL PROPERTY ${flag})
  if(NOT told)
    string(CONCAT text ${ARGN})
    message(WARNING "${text}")
    set_property(GLOBAL PROPERTY ${flag} ON)
  endif()
endfunction()

# The tool that lists a program's shared libraries (objdump -p: ELF and PE
# alike; readelf -d: ELF), said once when there is none.
function(_vax_linked_libraries_tool out)
  if(CMAKE_OBJDUMP)
    set(tool "${CMAKE_OBJDUMP}")
  elseif(CMAKE_READELF)
    set(tool "${CMAKE_READELF}")
  else()
    find_program(VAX_OBJDUMP NAMES objdump llvm-objdump readelf llvm-readelf)
    set(tool "${VAX_OBJDUMP}")
  endif()
  if(NOT tool)
    _vax_warn_once(_VAX_NO_LINK_TOOL_TOLD "Layer check: neither objdump nor readelf found; the libraries "
                   "below the windows are linked alone, but which shared libraries they need is not checked")
    set(tool "")
  endif()
  set(${out} "${tool}" PARENT_SCOPE)
endfunction()

# The tool that resolves the shared libraries a program needs, and those they
# need, as the loader does (ldd): native ELF builds only, said once where it
# is missing. Without it only the program's own entries are read.
function(_vax_loader_tool out)
  set(tool "")
  if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
    find_program(VAX_LDD NAMES ldd)
    set(tool "${VAX_LDD}")
    if(NOT tool)
      _vax_warn_once(_VAX_NO_LDD_TOLD "Layer check: ldd not found; of the shared libraries the libraries "
                     "below the windows need, only those their programs name themselves are read")
      set(tool "")
    endif()
  endif()
  set(${out} "${tool}" PARENT_SCOPE)
endfunction()

# A source that compiles the widget probe into `library`
# (layercheck/<library>/<name>.cpp), its messages naming `where`. Rewritten
# only when its text changes.
function(_vax_probe_source out library name where)
  string(REPLACE "\\" "\\\\" where "${where}")
  string(REPLACE "\"" "\\\"" where "${where}")
  set(file "${CMAKE_BINARY_DIR}/layercheck/${library}/${name}.cpp")
  set(of_source "")
  if(NOT name STREQUAL "probe")
    set(of_source "#define VAX_PROBE_OF_SOURCE 1\n")
  endif()
  file(CONFIGURE OUTPUT "${file}" @ONLY CONTENT
"// The widget probe of ${library} (cmake/VaxLayers.cmake), written by configure.
#define VAX_PROBE_WHERE \"@where@\"
@of_source@#include \"@CMAKE_BINARY_DIR@/layercheck/@library@/pch.h\"
#include \"@VAX_LAYERS_DIR@/WidgetProbe.cpp\"
")
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

# VaxQt::<module>: Qt6::<module> without Qt's include root.
function(vax_qt_module module)
  if(TARGET VaxQt::${module})
    return()
  endif()
  if(NOT TARGET Qt6::${module})
    message(FATAL_ERROR "VaxQt::${module}: Qt6::${module} not found (find_package(Qt6 COMPONENTS ${module}))")
  endif()
  get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
  set(own "")
  foreach(d IN LISTS dirs)
    if(d MATCHES "/Qt${module}$")
      set(own "${d}")
    endif()
  endforeach()
  if(NOT own OR NOT IS_DIRECTORY "${own}")
    message(FATAL_ERROR "VaxQt::${module}: no include folder Qt${module} among ${dirs}")
  endif()
  set(root "${VAX_QT_HEADER_ROOTS}/${module}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${own}" "${root}/Qt${module}" SYMBOLIC)
  string(TOLOWER "vaxqt_${module}" name)
  add_library(${name} INTERFACE)
  add_library(VaxQt::${module} ALIAS ${name})
  target_include_directories(${name} SYSTEM INTERFACE "${own}" "${root}")
  target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:Qt6::${module},INTERFACE_COMPILE_DEFINITIONS>)
  target_compile_options(${name} INTERFACE $<TARGET_PROPERTY:Qt6::${module},INTERFACE_COMPILE_OPTIONS>)
  # The module's library and what it links, for linking only.
  target_link_libraries(${name} INTERFACE $<LINK_ONLY:Qt6::${module}>)
  if(module STREQUAL "Core")
    # Qt's platform folder (qplatformdefs.h) holds no module's headers.
    get_target_property(platform Qt6::Platform INTERFACE_INCLUDE_DIRECTORIES)
    foreach(d IN LISTS platform)
      if(d MATCHES "/mkspecs/")
        target_include_directories(${name} SYSTEM INTERFACE "${d}")
      endif()
    endforeach()
  else()
    vax_qt_module(Core)
    target_link_libraries(${name} INTERFACE VaxQt::Core)
  endif()
endfunction()

# The Qt module targets (Qt6::X, Qt::X) that `target` links, itself or
# through the targets it links (for compiling: not those linked only through
# $<LINK_ONLY:...>).
function(_vax_qt_targets_linked out target)
  set(seen "")
  set(todo ${target})
  set(found "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6?::")
      list(APPEND found ${t})
      continue()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      if(NOT libs)
        continue()
      endif()
      foreach(l IN LISTS libs)
        if(NOT l MATCHES "^\\$<")
          list(APPEND todo ${l})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Run at the end of the configuration, when every target has its links.
function(_vax_check_widget_free library)
  _vax_qt_targets_linked(qt ${library})
  if(qt)
    list(REMOVE_DUPLICATES qt)
    string(REPLACE ";" ", " qt "${qt}")
    message(FATAL_ERROR "${library} lies below the windows, but links ${qt}, whose include folders "
                        "reach every Qt module's headers (QtWidgets among them). Link "
                        "VaxQt::<module> instead and declare the module in vax_widget_free().")
  endif()
  # A precompiled header reused from another target was compiled with that
  # target's include folders and definitions: the library's sources then read
  # what it read (Qt Widgets' inline code, say, with Qt's module definitions
  # given so that the compiler takes it) though no header of it is found
  # from the library. Only a library held itself, on no Qt module this one
  # does not declare, may lend it. (When the property is set after this,
  # the probe reads it as the build is generated: _vax_probe_pch().)
  get_target_property(from ${library} PRECOMPILE_HEADERS_REUSE_FROM)
  if(from)
    set(theirs "")
    set(extra "")
    if(TARGET "${from}")
      get_target_property(real "${from}" ALIASED_TARGET)
      if(NOT real)
        set(real "${from}")
      endif()
      get_target_property(theirs "${real}" VAX_HELD_QT)
    endif()
    get_target_property(mine ${library} VAX_HELD_QT)
    if(NOT theirs)
      set(why "which is not a library below the windows held to the Qt modules it declares: "
              "its precompiled header holds whatever its own compile read")
    else()
      set(extra ${theirs})
      list(REMOVE_ITEM extra ${mine})
      string(REPLACE ";" ", " extra "${extra}")
      set(why "which declares Qt modules that ${library} does not (${extra}), whose headers "
              "its precompiled header may hold")
    endif()
    if(NOT theirs OR NOT extra STREQUAL "")
      string(REPLACE ";" ", " mine "${mine}")
      message(FATAL_ERROR "${library} lies below the windows (Qt modules ${mine}), but reuses the "
                          "precompiled header of ${from} (PRECOMPILE_HEADERS_REUSE_FROM), " ${why}
                          ", and ${library}'s sources would compile with it. Give ${library} a "
                          "precompiled header of its own (target_precompile_headers(${library} "
                          "PRIVATE ...), compiled with its own include folders), or reuse that of "
                          "a library below the windows that declares no other Qt module.")
    endif()
  endif()
endfunction()

# layercheck/<library>/pch.h, read by the library's probes: whether the
# library reuses a precompiled header and whose, and whether that target may
# lend it (held itself, on no Qt module the library does not declare: its
# VAX_HELD_QT). Written when the build is generated, from the target's
# properties as they are then, however and wherever they were set.
function(_vax_probe_pch library modules)
  set(from "$<TARGET_PROPERTY:${library},PRECOMPILE_HEADERS_REUSE_FROM>")
  # (The library itself where there is none: its own properties are read.)
  set(lender "$<IF:$<BOOL:${from}>,${from},${library}>")
  set(theirs "$<TARGET_PROPERTY:${lender},VAX_HELD_QT>")
  string(REPLACE ";" "|" alt "${modules}")
  set(held "$<AND:$<BOOL:${theirs}>,$<NOT:$<BOOL:$<FILTER:${theirs},EXCLUDE,^(${alt})$>>>>")
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/layercheck/${library}/pch.h" CONTENT
"// The precompiled header of ${library} as the build was generated (cmake/VaxLayers.cmake).
#define VAX_PROBE_PCH_REUSED $<BOOL:${from}>
#define VAX_PROBE_PCH_FROM \"${from}\"
#define VAX_PROBE_PCH_HELD ${held}
#define VAX_PROBE_PCH_TOLD \"$<$<BOOL:${from}>: (reused from ${from})>\"
")
endfunction()

# The probes of the sources of `library` that have include folders or
# options of their own. A source's properties COMPILE_OPTIONS, COMPILE_FLAGS
# and INCLUDE_DIRECTORIES go into its own compile command alone, so the
# library's probe does not see them (what its folder gives, by
# include_directories(), add_compile_options(), add_definitions() or
# CMAKE_CXX_FLAGS, it sees: that is the library's). Each such source gets a
# probe of its own with the same properties, read where the library's
# sources get theirs (so also when set from another folder), and compiled
# as that source is: a header of Qt Widgets, Gui or Print Support found
# there fails the build, naming the source and the property. The compiler
# judges the folders and options, whatever they hold (Qt's include root or
# a folder holding it, -isystem, a generator expression, a response file):
# more robust than looking for "QtWidgets" in the values, and unlike
# refusing every property of a source's own it leaves a harmless one (a
# warning option) be. Definitions add no include folder and make no probe,
# but a probe made gets the source's (COMPILE_DEFINITIONS), and whether it
# skips the precompiled header (SKIP_PRECOMPILE_HEADERS): they decide
# whether the compiler takes a precompiled header, and the probe then reads
# what that header holds as the source does.
# A source listed through a generator expression cannot be paired with its
# properties here, and is refused; objects of another target
# ($<TARGET_OBJECTS:...>) are that target's compile, held by the link
# checks alone.
function(_vax_probe_own_sources library)
  get_target_property(sources ${library} SOURCES)
  get_target_property(src ${library} SOURCE_DIR)
  set(props COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
  set(made "")
  foreach(s IN LISTS sources)
    if(s MATCHES "^\\$<TARGET_OBJECTS:[^$]*>$")
      continue()
    elseif(s MATCHES "\\$<|>$")
      message(FATAL_ERROR "${library} lies below the windows and lists the source \"${s}\" through a "
                          "generator expression, whose include folders and options of its own the "
                          "layer check cannot probe. List it plainly (under if() where it depends "
                          "on the platform).")
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY "${src}" NORMALIZE OUTPUT_VARIABLE path)
    set(given "")
    foreach(p IN LISTS props)
      get_source_file_property(value_${p} "${path}" TARGET_DIRECTORY ${library} ${p})
      if(NOT value_${p} STREQUAL "NOTFOUND" AND NOT value_${p} STREQUAL "")
        list(APPEND given ${p})
      endif()
    endforeach()
    if(NOT given)
      continue()
    endif()
    cmake_path(IS_PREFIX src "${path}" NORMALIZE in_src)
    if(in_src)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${src}" OUTPUT_VARIABLE shown)
    else()
      set(shown "${path}")
    endif()
    string(MAKE_C_IDENTIFIER "${shown}" name)
    string(REPLACE ";" " and " told "${given}")
    _vax_probe_source(probe ${library} "source_${name}"
      "${library}, a library below the windows, by the ${told} of its source ${shown}")
    target_sources(${library} PRIVATE "${probe}")
    set_property(SOURCE "${probe}" TARGET_DIRECTORY ${library} PROPERTY SKIP_AUTOGEN ON)
    foreach(p IN LISTS given)
      set_property(SOURCE "${probe}" TARGET_DIRECTORY ${library} PROPERTY ${p} "${value_${p}}")
    endforeach()
    foreach(p COMPILE_DEFINITIONS SKIP_PRECOMPILE_HEADERS)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${library} ${p})
      if(NOT value STREQUAL "NOTFOUND")
        set_property(SOURCE "${probe}" TARGET_DIRECTORY ${library} PROPERTY ${p} "${value}")
      endif()
    endforeach()
    list(APPEND made "${probe}")
  endforeach()
  # Those of sources that no longer have folders or options of their own go.
  file(GLOB old "${CMAKE_BINARY_DIR}/layercheck/${library}/source_*.cpp")
  foreach(f IN LISTS old)
    if(NOT f IN_LIST made)
      file(REMOVE "${f}")
    endif()
  endforeach()
endfunction()

function(vax_widget_free library)
  cmake_parse_arguments(W "" "" "QT" ${ARGN})
  if(NOT W_QT)
    message(FATAL_ERROR "vax_widget_free(${library}): name the Qt modules it uses (QT Core ...)")
  endif()
  foreach(m IN LISTS W_QT)
    vax_qt_module(${m})
    target_link_libraries(${library} PUBLIC VaxQt::${m})
  endforeach()
  # Its Qt modules (every VaxQt::<module> links Qt Core), read by the checks
  # of a library that reuses its precompiled header.
  set(modules ${W_QT} Core)
  list(REMOVE_DUPLICATES modules)
  set_property(TARGET ${library} PROPERTY VAX_HELD_QT ${modules})
  # (The call's arguments are read when it runs: the name goes in as text.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vax_check_widget_free [[${library}]])")
  if(NOT VAX_LAYER_CHECKS)
    return()
  endif()
  set(dir "${CMAKE_BINARY_DIR}/layercheck")
  # The probe: no header of Qt Widgets, Gui or Print Support found here, nor
  # read before it (a precompiled header).
  _vax_probe_pch(${library} "${modules}")
  _vax_probe_source(probe ${library} probe "${library}, a library below the windows")
  target_sources(${library} PRIVATE "${probe}")
  set_source_files_properties("${probe}" PROPERTIES SKIP_AUTOGEN ON)
  # And those of its sources with folders or options of their own, once every
  # source has its properties.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vax_probe_own_sources [[${library}]])")
  # The library alone, whole, on its Qt modules.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    set(main "${dir}/alone.cpp")
    if(NOT EXISTS "${main}")
      file(WRITE "${main}" "// Links a library below the windows alone (cmake/VaxLayers.cmake).\nint main() { return 0; }\n")
    endif()
    add_executable(${library}_alone "${main}")
    set_target_properties(${library}_alone PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                          RUNTIME_OUTPUT_DIRECTORY "${dir}")
    # Every object of the archive, then the archive again for the order of
    # what it links (an object taken once is not taken again).
    target_link_libraries(${library}_alone PRIVATE
      -Wl,--whole-archive $<TARGET_FILE:${library}> -Wl,--no-whole-archive ${library})
    # What it was linked against.
    _vax_linked_libraries_tool(tool)
    _vax_loader_tool(ldd)
    if(tool)
      set(stamp "${dir}/${library}.linked")
      string(REPLACE ";" "," listed "${modules}")
      add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -DTOOL=${tool} -DLDD=${ldd} -DPROGRAM=$<TARGET_FILE:${library}_alone>
                -DLIBRARY=${library} -DMODULES=${listed} -DSTAMP=${stamp}
                -P ${VAX_LAYERS_DIR}/LinkedLibraries.cmake
        DEPENDS ${library}_alone ${VAX_LAYERS_DIR}/LinkedLibraries.cmake
        COMMENT "No undeclared Qt module linked by ${library}"
        VERBATIM)
      add_custom_target(${library}_linked ALL DEPENDS "${stamp}")
    endif()
  else()
    get_property(told GLOBAL PROPERTY _VAX_NO_ALONE_TOLD)
    if(NOT told)
      message(WARNING "Layer check: the libraries below the windows are not linked alone with "
                      "${CMAKE_CXX_COMPILER_ID} here (GNU linker options); what they link is not checked")
      set_property(GLOBAL PROPERTY _VAX_NO_ALONE_TOLD ON)
    endif()
  endif()
endfunction()
