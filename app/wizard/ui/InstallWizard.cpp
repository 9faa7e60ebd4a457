// The wizard's sheet and project files behind the shell's interfaces.
#include "app/wizard/ui/InstallWizard.h"

#include "app/res/resource.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/wizard/ShellServices.h"
#include "app/wizard/ui/CMySheet.h"

namespace app {

namespace {

HostedWizard* makeSheet(CMainFrame& frame)
{
    auto* sheet = new CMySheet(res::AFX_IDS_APP_TITLE, nullptr, 0);
    QObject::connect(sheet, &CMySheet::helpRequestedFor, &frame, &CMainFrame::WinHelp);
    return sheet;
}

} // namespace

void InstallWizard()
{
    InstallProjectFileServices();
    SetWizardFactory(makeSheet);
}

} // namespace app
