#pragma once
// Installation point for command modules of the service program.
//
// TFormMain's constructor calls InstallServiceExtensions(*this) once its menus,
// link and settings exist. A module that builds commands (the archives)
// defines this function in its own source and, in service/archives.cmake,
// sets the CMake variable VAX_SERVICE_EXTENSIONS to ON; otherwise a default
// that installs nothing is compiled in (service/extensions_default.cpp).
class TFormMain;

void InstallServiceExtensions(TFormMain& mainWindow);
