// The main program Tessaline.
#include "app/document/ui/SaveFileDialog.h"
#include "app/document/ui/SmallDialogs.h"
#include "app/imagefiles/ui/QtPictureReader.h"
#include "app/shell/ui/CTessalineApp.h"
#include "app/wizard/ui/InstallWizard.h"
#include "platform/ui/beep.h"

int main(int argc, char** argv)
{
    // The shell sits below the wizard, which it reaches through what is installed here.
    app::InstallWizard();
    // Thumbnails and previews of formats without a reader of the program's own, and metafiles.
    app::InstallQtPictureReader();
    app::InstallSaveFileDialog();
    app::InstallPhotoCdSizeChooser();
    app::CTessalineApp application(argc, argv);
    platform::InstallQtBeep();
    return application.Run();
}
