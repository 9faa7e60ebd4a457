// The filter and effect dialogs, installed into the editor's service windows when the engine
// loads: each runs modally over the command's values and leaves the choice in them.
#include "engine/dialogs/ui/EffectDialogWindows.h"

#include "engine/dialogs/ui/CEmbossDlg.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/dialogs/ui/NoiseMotionDialogs.h"
#include "engine/dialogs/ui/StyleDialogs.h"
#include "engine/dialogs/ui/ValueDialogs.h"

#include <QApplication>

namespace engine::effects {

namespace {

// Runs the effect dialogs on behalf of the document commands, through a single instance registered
// while the program loads. Modal dialogs share two templates, with and without a document to
// preview, and report true only for OK; Emboss adds a step that picks its bump map. The frame
// dialog is modeless instead, with one entry for each document, so DocumentContentsDeleted has to
// be called before a document goes away.
QWidget* owner()
{
    return QApplication::activeWindow();
}

bool haveWindows()
{
    // The cast also fails for a plain QCoreApplication, under which widgets cannot be created.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

EffectDialogWindows& EffectDialogWindows::Instance()
{
    // Built on first use, so the registration below gets a finished object whatever the order of
    // static initialisation.
    static EffectDialogWindows windows;
    return windows;
}

namespace {

template <typename Window, typename Values> bool runModal(Values& values)
{
    // Without a GUI application the caller gets the same answer as for Cancel, and the values stay
    // untouched.
    if (!haveWindows())
        return false;
    Window window(owner(), values);
    return window.DoModal() == 1;
}

template <typename Window, typename Values> bool runPreviewModal(CImageDoc& document, Values& values)
{
    if (!haveWindows())
        return false;
    Window window(owner(), document, values);
    return window.DoModal() == 1;
}

} // namespace

bool EffectDialogWindows::RunOneValueDialog(CImageDoc& document, engine::COneValueFloatDlg& dialog)
{
    // The unqualified name is the window class in engine::effects; the parameter's engine:: class
    // holds the values it edits.
    return runPreviewModal<COneValueFloatDlg>(document, dialog);
}

bool EffectDialogWindows::RunTwoValueDialog(CImageDoc& document, engine::CTwoValueDlg& dialog)
{
    return runPreviewModal<CTwoValueDlg>(document, dialog);
}

bool EffectDialogWindows::RunAddNoiseDialog(CImageDoc& document, engine::CAddNoiseDlg& dialog)
{
    return runPreviewModal<CAddNoiseDlg>(document, dialog);
}

bool EffectDialogWindows::RunMotionBlurDialog(CImageDoc& document, engine::CMotionBlurDlg& dialog)
{
    return runPreviewModal<CMotionBlurDlg>(document, dialog);
}

bool EffectDialogWindows::RunFuzzyBorderDialog(engine::CFuzzyBorderDlg& dialog)
{
    return runModal<CFuzzyBorderDlg>(dialog);
}

bool EffectDialogWindows::RunDecorativeBorderDialog(engine::CDecorativeBorderDlg& dialog)
{
    return runModal<CDecorativeBorderDlg>(dialog);
}

bool EffectDialogWindows::RunDropShadowDialog(engine::CDropShadowDlg& dialog)
{
    return runModal<CDropShadowDlg>(dialog);
}

bool EffectDialogWindows::RunGlowDialog(engine::CGlowDlg& dialog)
{
    return runModal<CGlowDlg>(dialog);
}

bool EffectDialogWindows::RunRoundCornersDialog(engine::CRoundCornersDlg& dialog)
{
    return runModal<CRoundCornersDlg>(dialog);
}

bool EffectDialogWindows::RunEmbossDialog(CImageDoc& document, engine::CEmbossDlg& dialog)
{
    // The map belongs to this object, so a pointer handed out by an earlier run is valid only
    // until the next one starts.
    bumpMap_.reset();
    if (!haveWindows())
        return false;
    CEmbossDlg window(owner(), document, dialog);
    if (window.DoModal() != 1)
        return false;
    dialog.source = 0, dialog.map = nullptr;
    // The clipboard is read only in mode 1 with map choice 1. If it yields no map, source stays 0
    // and map null, and the method still returns true.
    if (dialog.mode == 1 && window.MapChoice() == 1 && (bumpMap_ = ClipboardBumpMap(document)))
        dialog.source = 2, dialog.map = bumpMap_.get();
    return true;
}

void EffectDialogWindows::ShowFrameDialog(CImageDoc& document)
{
    if (!haveWindows())
        return;
    // Creates the entry on first use. Closing the window deletes it and clears only the entry's
    // pointer, so the settings remain for the next window.
    FrameDialog& frame = frames_[&document];
    if (!frame.window) {
        frame.window = new CFrameDlg(nullptr, document, frame.settings);
        frame.window->setAttribute(Qt::WA_DeleteOnClose);
    }
    frame.window->show();
    frame.window->raise();
}

bool EffectDialogWindows::IsFrameDialogOpen(const CImageDoc& document)
{
    return FrameWindow(document) != nullptr;
}

CFrameDlg* EffectDialogWindows::FrameWindow(const CImageDoc& document) const
{
    const auto found = frames_.find(&document);
    // A document never given a dialog and one whose dialog was closed both yield null.
    return found != frames_.end() ? found->second.window.data() : nullptr;
}

void EffectDialogWindows::DocumentContentsDeleted(CImageDoc& document)
{
    ForgetTextDialog(document);
    closeColorTable(document);
    const auto found = frames_.find(&document);
    if (found == frames_.end())
        return;
    // The window goes first: it must not outlive the document it works on. One inside a loop of
    // its own (a message of its OK) is let go, and deletes itself once that loop returns.
    CFrameDlg* window = found->second.window.data();
    // The pointer was copied out first because erasing destroys the entry. If the window is
    // already closed it is null, and the delete does nothing.
    frames_.erase(found);
    if (window && window->InItsOwnLoop())
        window->LetGo();
    else
        delete window;
}

namespace {

// The initialiser exists for its side effect, the registration; it may run before any QApplication
// exists, so haveWindows is asked at each dialog instead.
[[maybe_unused]] const bool kInstalled
    = (QtServiceWindows::SetEffectDialogs(&EffectDialogWindows::Instance()), true);

} // namespace

} // namespace engine::effects
