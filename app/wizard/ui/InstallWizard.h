// Hands the wizard to the shell, which sits below it and reaches it through interfaces of
// its own.
#pragma once

namespace app {

// Installs the sheet the main frame hosts and the project files of the shell's project steps.
// The program calls it once before start-up; calling it again changes nothing.
void InstallWizard();

} // namespace app
