// The main frame runs here as in the program: hosting the wizard's sheet.
#include "app/wizard/ui/InstallWizard.h"

namespace {
const bool g_installed = (app::InstallWizard(), true);
} // namespace
