// The installed maker of the frame's wizard sheet.
#include "app/shell/ui/HostedWizard.h"

namespace app {

namespace {
WizardFactory g_wizardFactory = nullptr;
} // namespace

WizardFactory GetWizardFactory()
{
    return g_wizardFactory;
}

void SetWizardFactory(WizardFactory factory)
{
    g_wizardFactory = factory;
}

} // namespace app
