# Archives of the service program: download, tables, work and export files,
# views, the archive commands of the main window (InstallServiceExtensions).
target_sources(vaxol22lib PRIVATE
  arhtables.h arhtables.cpp
  arhdownload.h arhdownload.cpp
  arhfiles.h arhfiles.cpp
  arhviews.h arhviews.cpp
  wait.h wait.cpp
  readindex.h readindex.cpp
  shortdt.h shortdt.cpp
  arhcommands.h arhcommands.cpp
)
set(VAX_SERVICE_EXTENSIONS ON)
