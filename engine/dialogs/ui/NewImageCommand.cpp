// The New command's dialog: the application object asks through the hook installed here.
#include "engine/dialogs/ui/CNewImageDlg.h"
#include "engine/document/CEngineApp.h"

#include <QApplication>

namespace engine {

namespace {

std::optional<NewImageChoice> RunNewImageDialog(int width, int height)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    CNewImageDlg dialog(QApplication::activeWindow(), false, width, height, nullptr);
    if (dialog.DoModal() != 1)
        return std::nullopt;
    return NewImageChoice { dialog.widthMeasure.pixels, dialog.heightMeasure.pixels, dialog.contents, dialog.name,
        dialog.resolution.res };
}

[[maybe_unused]] const bool kInstalled = (SetNewImageDialog(RunNewImageDialog), true);

} // namespace

} // namespace engine
