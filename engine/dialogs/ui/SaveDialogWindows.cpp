// The Save Image, save option and Save As dialogs as the document's save asks for them.
#include "engine/core/DibImage.h"
#include "engine/dialogs/ui/CSaveImageDlg.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/dialogs/ui/SaveOptionDialogs.h"
#include "platform/saveformats.h"

#include <QApplication>
#include "engine/ui/ServiceWindowsQt.h"

namespace engine::effects {

namespace {

// Asks the user about a save through modal dialogs when a widgets application is running, and
// otherwise answers without a window. Each method tests for the application first: without one,
// Save Image takes the ServiceWindows answer, the format options count as agreed, and Save As
// gives no name. The dialogs only collect choices and hand them back to the caller.
bool haveWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

SaveImageAnswer EffectDialogWindows::RunSaveImage(
    CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt)
{
    if (!haveWindows())
        return ServiceWindows::RunSaveImage(document, image, indexed, prompt);
    CSaveImageDlg dialog(QApplication::activeWindow(), document, image, indexed);
    dialog.SetMessage(prompt);
    SaveImageAnswer answer;
    answer.ok = dialog.DoModal() == 1;
    // After a cancel the other fields keep their defaults, so ok has to be looked at before them.
    if (answer.ok) {
        answer.image = dialog.TakeImage();
        answer.matteColor = static_cast<std::int32_t>(dialog.Matte());
        answer.transparency = dialog.Transparency() ? 1 : 0;
    }
    return answer;
}

bool EffectDialogWindows::RunSaveOptionsDialog(SaveOptionValues& values)
{
    if (!haveWindows())
        return true;
    QWidget* parent = QApplication::activeWindow();
    switch (values.format) {
    case platform::kSaveGif:
        return CGifOptionsDlg(parent, values).DoModal() == 1;
    case platform::kSaveJpeg:
        return CJpegOptionsDlg(parent, values).DoModal() == 1;
    case platform::kSavePng:
        return CPngOptionsDlg(parent, values).DoModal() == 1;
    case platform::kSaveTiff:
        return CTiffOptionsDlg(parent, values).DoModal() == 1;
    // A format without an option dialog gives the same answer as OK; false is kept for a cancelled
    // dialog.
    default:
        return true;
    }
}

std::optional<std::string> EffectDialogWindows::ChooseSaveImageAs(const SaveFileRequest& request, int& filterEntry)
{
    // No name comes back, and filterEntry stays as the caller set it.
    if (!haveWindows())
        return std::nullopt;
    // Save As is the editor's own dialog: places, preview, and the name following the type.
    SaveFileRequest withPreview = request;
    withPreview.preview = true;
    return RunSaveFileDialog(withPreview, &filterEntry);
}

} // namespace engine::effects
