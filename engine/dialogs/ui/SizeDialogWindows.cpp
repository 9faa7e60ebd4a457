// The Fill, Trim, Canvas Size and Resize dialogs as the document's commands ask for them.
#include "engine/dialogs/ui/CanvasResizeDialogs.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/dialogs/ui/FillTrimDialogs.h"

#include <QApplication>

namespace engine::effects {

namespace {

// Runs the fill and size dialogs modally on the caller's values and answers true only when DoModal
// returns 1; when the application object is missing or is no QApplication, the cast gives null and
// the answer is false before a dialog is built.
bool haveWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

bool EffectDialogWindows::RunFillDialog(CImageDoc& document, FillDialogValues& values)
{
    if (!haveWindows())
        return false;
    CFillDlg dialog(document, values);
    return dialog.DoModal() == 1;
}

bool EffectDialogWindows::RunTrimDialog(TrimDialogValues& values)
{
    if (!haveWindows())
        return false;
    CTrimDlg dialog(values);
    return dialog.DoModal() == 1;
}

bool EffectDialogWindows::RunCanvasSizeDialog(CanvasSizeValues& values)
{
    if (!haveWindows())
        return false;
    // With no active window this is null, and the dialog then has no parent.
    CCanvasSizeDlg dialog(QApplication::activeWindow(), values);
    return dialog.DoModal() == 1;
}

bool EffectDialogWindows::RunResizeDialog(ResizeDialogValues& values)
{
    if (!haveWindows())
        return false;
    CResizeDlg dialog(QApplication::activeWindow(), values);
    return dialog.DoModal() == 1;
}

} // namespace engine::effects
