// Reads each picture named on the command line through the main program's two load roads, in a
// program linked as the main program is: Add Photos' thumbnail and the framing run's opening of
// the photo. Prints a line a picture; exits non-zero when any of them is not read.
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/imagefiles/ui/QtPictureReader.h"
#include "app/wizard/ProcessedPhoto.h"
#include "app/wizard/ui/InstallWizard.h"
#include "platform/memory.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    // The main program's own start-up, up to its window.
    app::InstallWizard();
    app::InstallQtPictureReader();
    QApplication application(argc, argv);
    app::BuildFileTypeTable();

    int failures = 0;
    for (int n = 1; n < argc; ++n) {
        const std::string path = argv[n];
        platform::SIZE full {}, shown {};
        platform::HGLOBAL thumbnail = app::MakePhotoThumbnail(path, &full, &shown);
        const bool thumbnailRead = thumbnail && shown.cx > 0 && shown.cy > 0;
        platform::GlobalFree(thumbnail);

        app::CImageDoc document;
        app::LookupFileTypeByExtension(path);
        const bool opened = document.OnOpenDocument(path) && document.GetImage()->GetHandle();
        const platform::SIZE size = opened ? document.GetImage()->GetSize() : platform::SIZE {};

        const bool ok = thumbnailRead && opened && size.cx > 0 && size.cy > 0;
        failures += ok ? 0 : 1;
        std::cout << (ok ? "read   " : "FAILED ") << path << ": thumbnail " << (thumbnailRead ? "made" : "not made")
                  << ", opened " << size.cx << " x " << size.cy << std::endl;
    }
    return failures == 0 ? 0 : 1;
}
