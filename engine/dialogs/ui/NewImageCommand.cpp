// The New command's dialog: the application object asks through the hook installed here. The
// New Layer command asks for the same dialog in layer mode through the service windows.
#include "engine/dialogs/ui/CNewImageDlg.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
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

bool effects::EffectDialogWindows::RunNewLayerDialog(CImageDoc& document, NewImageChoice& choice)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    CNewImageDlg dialog(QApplication::activeWindow(), true, choice.width, choice.height, &document);
    if (dialog.DoModal() != 1)
        return false;
    choice = NewImageChoice { dialog.widthMeasure.pixels, dialog.heightMeasure.pixels, dialog.contents, dialog.name,
        dialog.resolution.res };
    return true;
}

} // namespace engine
