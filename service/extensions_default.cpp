/*
 * Fallback hook that installs nothing into the main window.
 */
#include "extensions.h"

void InstallServiceExtensions(TFormMain&) {}
