// The shell's project steps run here as in the program: with the wizard's project files.
#include "app/wizard/ShellServices.h"

namespace {
const bool g_installed = (app::InstallProjectFileServices(), true);
} // namespace
