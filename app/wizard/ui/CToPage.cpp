// The export page: after the copy, another project or the end of the program.
#include "app/wizard/ui/CToPage.h"

#include "app/res/resource.h"
#include "platform/msgbox.h"

namespace app {

CToPage::CToPage()
    : COutputPage({res::IDD_EXPORT, res::IDS_EXPORT_TITLE, res::IDS_EXPORT_SUBTITLE, "Export",
                   "Select or enter export to folder", "Enter export folder first", false, true, 0})
{
}

void CToPage::OnRunCompleted()
{
    const int answer = platform::MessageBox("Export completed.  Do you want to do another project?", {},
                                            platform::MB_YESNO);
    if (answer == platform::IDYES)
        SaveProjectAndRestart();
    else
        SaveProjectAndClose();
}

} // namespace app
