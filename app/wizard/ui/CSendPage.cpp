// The send page: the files of the run handed to the mail program, as often as the user asks.
#include "app/wizard/ui/CSendPage.h"

#include "app/base/AppGlobals.h"
#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "platform/msgbox.h"

namespace app {

CSendPage::CSendPage()
    : COutputPage({res::IDD_SEND, res::IDS_SEND_TITLE, res::IDS_SEND_SUBTITLE, "Send", nullptr, nullptr, false,
                   false, 0, "There are no photos to send. Add photos in Step 2 (Add Photos) first."})
{
}

void CSendPage::OnRunCompleted()
{
    for (;;) {
        // Another message goes out with the files of the same run; nothing is written again.
        const platform::LRESULT sent = g_mainWindow
            ? g_mainWindow->send(UM_SEND_MAIL, reinterpret_cast<platform::WPARAM>(&g_outputFileArray), 0)
            : 0;
        if (!sent) {
            platform::MessageBox("Failed to send email", {}, platform::MB_OK);
            SetRunButtons(false);
            return;
        }
        switch (AskWhatNext("Tessaline has finished sending E-mail. What do you want to do next?",
                            "&Send another E-mail")) {
        case 0: continue;
        case 1: SaveProjectAndRestart(); return;
        default: SaveProjectAndClose(); return;
        }
    }
}

} // namespace app
