// The export page: after the copy, another project or the end of the program.
#include "app/wizard/ui/CToPage.h"

#include "app/res/resource.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CResizePage.h"
#include "platform/msgbox.h"

namespace app {

CToPage::CToPage()
    : COutputPage({res::IDD_EXPORT, res::IDS_EXPORT_TITLE, res::IDS_EXPORT_SUBTITLE, "Export",
                   "Select or enter export to folder", "Enter export folder first", false, true, 0,
                   "There are no photos to export. Add photos in Step 2 (Add Photos) first."})
{
}

void CToPage::OnRunCompleted()
{
    // The place is named: the photos are to be found there. Photos skipped on the Create and Fix
    // step are not, and the user should not have to count to find out.
    std::string skipped;
    const CMySheet* owner = sheet();
    const std::size_t skippedCount = owner ? owner->createAndFixPage()->skippedCount() : 0;
    if (skippedCount == 1)
        skipped = " 1 photo skipped on Step 4 is not among them.";
    else if (skippedCount > 1)
        skipped = " " + std::to_string(skippedCount) + " photos skipped on Step 4 are not among them.";
    const int answer = platform::MessageBox(
        FormatMessageText("Export completed: the photos are in %s." + skipped + "  Do you want to do another project?",
                          outputFolder),
        {}, platform::MB_YESNO);
    if (answer == platform::IDYES)
        SaveProjectAndRestart();
    else
        SaveProjectAndClose();
}

} // namespace app
