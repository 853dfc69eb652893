# Service program frame: main window, start sequence, status thread, link
# dialogs, identification, clock check.
target_sources(vaxol22lib PRIVATE
  settingsrec.h settingsrec.cpp
  locthread.h locthread.cpp
  connect.h connect.cpp
  ident.h ident.cpp
  timecorr.h timecorr.cpp
  extensions.h
)
# A command module that defines InstallServiceExtensions() sets
# VAX_SERVICE_EXTENSIONS in archives.cmake (included before this file).
if(NOT VAX_SERVICE_EXTENSIONS)
  target_sources(vaxol22lib PRIVATE extensions_default.cpp)
endif()
