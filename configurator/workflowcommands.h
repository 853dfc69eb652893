#pragma once
// Start-up hook of the program: puts the settings workflows, the clock and
// profile commands and the settings form's buttons in place (workflows.h).
void InstallWorkflowCommands();
