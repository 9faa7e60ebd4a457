// The Photo CD size dialog, which the picture loader asks through its size question.
#include "engine/dialogs/ui/CPCDDlg.h"

#include "engine/core/ImageLoad.h"
#include "platform/photocd.h"

#include <QApplication>

namespace engine {

CPCDDlg::CPCDDlg(QWidget* parent)
    : platform::CPCDDlg(parent, 397, "Kodak Photo CD", true)
{
}

namespace {

int AskWithDialog()
{
    // Without a window system the middle size is read, as the loader does with no question.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return platform::kPhotoCdBase;
    CPCDDlg dialog(nullptr);
    return dialog.DoModal() == 1 ? dialog.m_selectedIndex : -1;
}

[[maybe_unused]] const bool kInstalled = (SetPhotoCdSizeQuestion(AskWithDialog), true);

} // namespace

} // namespace engine
