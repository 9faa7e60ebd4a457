// The wizard's services to the shell, which sits below the wizard and reaches them through
// interfaces of its own.
#pragma once

namespace app {

// Hands the project files (saving, working folders, deletion, temporary files) to the shell's
// project steps. The program calls it at start-up; calling it again changes nothing.
void InstallProjectFileServices();

} // namespace app
