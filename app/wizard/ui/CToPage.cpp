// The export page: after the copy, another project or the end of the program.
#include "app/wizard/ui/CToPage.h"

#include "app/res/resource.h"
#include "app/wizard/MessageText.h"
#include "platform/msgbox.h"

namespace app {

CToPage::CToPage()
    : COutputPage({res::IDD_EXPORT, res::IDS_EXPORT_TITLE, res::IDS_EXPORT_SUBTITLE, "Export",
                   "Select or enter export to folder", "Enter export folder first", false, true, 0})
{
}

void CToPage::OnRunCompleted()
{
    // The place is named: the photos are to be found there.
    const int answer = platform::MessageBox(
        FormatMessageText("Export completed: the photos are in %s.  Do you want to do another project?", outputFolder),
        {}, platform::MB_YESNO);
    if (answer == platform::IDYES)
        SaveProjectAndRestart();
    else
        SaveProjectAndClose();
}

} // namespace app
