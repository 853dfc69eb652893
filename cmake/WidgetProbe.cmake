# Tries the headers of the Qt modules with windows against the include
# folders and definitions of a library below the windows; fails when one of
# them is found (cmake/VaxLayers.cmake).
#
#   cmake -DCXX=<compiler> -DLIBRARY=<name> -DFOLDER=<dir> -DINCLUDES=<dirs>
#         -DDEFINES=<definitions> -DSTAMP=<file> -P WidgetProbe.cmake
foreach(v CXX LIBRARY FOLDER STAMP)
  if(NOT ${v})
    message(FATAL_ERROR "WidgetProbe: ${v} is required")
  endif()
endforeach()
set(flags "")
foreach(d IN LISTS INCLUDES)
  list(APPEND flags "-I${d}")
endforeach()
foreach(d IN LISTS DEFINES)
  list(APPEND flags "-D${d}")
endforeach()
set(probe "${FOLDER}/${LIBRARY}.widgetprobe.cpp")
# The last one is spelled through the system's include folder, where Qt's
# root lies on Debian (its header includes the module's others by the root).
foreach(header QtWidgets/QDialog QtWidgets/QMessageBox QtGui/QGuiApplication QtPrintSupport/QPrinter
               qt6/QtWidgets/QDialog)
  file(WRITE "${probe}" "#include <${header}>\nint probe() { return 0; }\n")
  execute_process(COMMAND "${CXX}" -std=c++20 -fPIC -fsyntax-only ${flags} "${probe}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${LIBRARY} lies below the windows, but <${header}> compiles with its include "
                        "folders: ${INCLUDES}")
  endif()
  if(NOT out MATCHES "No such file or directory|file not found")
    message(FATAL_ERROR "WidgetProbe: <${header}> failed for another reason than a header not found:\n${out}")
  endif()
endforeach()
file(REMOVE "${probe}")
file(TOUCH "${STAMP}")
