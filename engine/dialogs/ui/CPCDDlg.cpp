// The Photo CD size dialog, which the picture loader asks through its size question.
#include "engine/dialogs/ui/CPCDDlg.h"

#include "engine/core/ImageLoad.h"
#include "platform/photocd.h"

#include <QApplication>
#include <QThread>

namespace engine {

CPCDDlg::CPCDDlg(QWidget* parent)
    : platform::CPCDDlg(parent, 397, "Kodak Photo CD", true)
{
}

namespace {

int AskWithDialog()
{
    // Without a window system, or off the window's thread (the framing run loads its mat and
    // border patterns on a thread of its own), the middle size is read without a question: no
    // window may be made there.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return platform::kPhotoCdBase;
    CPCDDlg dialog(nullptr);
    return dialog.DoModal() == 1 ? dialog.m_selectedIndex : -1;
}

[[maybe_unused]] const bool kInstalled = (SetPhotoCdSizeQuestion(AskWithDialog), true);

} // namespace

} // namespace engine
