// The style layer and round-corner commands: dialog first, then the effect.
#include "engine/document/StyleCommands.h"

#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/StyleDialogs.h"
#include "platform/waitcursor.h"

namespace engine {

namespace {

// Every command below tests this pointer for null before running its dialog. Without a window
// service a command therefore ends as it does on cancel, and no effect is run.
ServiceWindows* windows()
{
    return GetServiceWindows();
}

} // namespace

void OnFuzzyFrameCommand(CImageDoc& document)
{
    CFuzzyBorderDlg dialog;
    if (!windows() || !windows()->RunFuzzyBorderDialog(dialog))
        return;
    // Built only once the dialog has returned OK and kept until the function ends, so it spans the
    // effect but not the time the dialog is open.
    const platform::WaitCursor wait;
    document.OnFuzzyBorder(dialog.size, static_cast<float>(dialog.fuzziness), dialog.colour);
}

void OnDecorativeBorderCommand(CImageDoc& document)
{
    if (!document.StyleLayerPossible())
        return;
    CDecorativeBorderDlg dialog;
    if (!windows() || !windows()->RunDecorativeBorderDialog(dialog))
        return;
    const platform::WaitCursor wait;
    document.DecorativeBorder(dialog.size);
}

void OnDropShadowCommand(CImageDoc& document)
{
    // The view mode changes before the dialog opens, so it stays changed even if the user cancels.
    document.SetViewMode(kViewEdit);
    CDropShadowDlg dialog;
    if (!windows() || !windows()->RunDropShadowDialog(dialog))
        return;
    const platform::WaitCursor wait;
    document.OnDropShadow(
        dialog.offsetX, dialog.offsetY, dialog.size, dialog.opacity, dialog.colour, dialog.allowSizeChange != 0);
}

void OnGlowCommand(CImageDoc& document)
{
    if (!document.StyleLayerPossible())
        return;
    CGlowDlg dialog;
    // The mode must be set before the dialog runs, since it selects which section the shared
    // dialog uses.
    dialog.mode = 0;
    if (!windows() || !windows()->RunGlowDialog(dialog))
        return;
    const platform::WaitCursor wait;
    // The glow reaches ten times as far as the size the dialog shows.
    document.OnGlow(dialog.size * 10, dialog.colour);
}

void OnNeonCommand(CImageDoc& document)
{
    CGlowDlg dialog;
    // Neon passes the dialog's size on unscaled: a size of 16 arrives as 16 here, but as 160 in
    // the Glow command.
    dialog.mode = 1;
    if (!windows() || !windows()->RunGlowDialog(dialog))
        return;
    const platform::WaitCursor wait;
    document.OnNeon(dialog.size, dialog.colour);
}

void OnRoundCornersCommand(CImageDoc& document)
{
    document.SetViewMode(kViewEdit);
    // An active text layer is converted here, before the dialog. Answering No ends the command,
    // while cancelling the dialog afterwards does not undo the conversion.
    if (!document.EnsureRasterLayer(true))
        return;
    CRoundCornersDlg dialog;
    if (!windows() || !windows()->RunRoundCornersDialog(dialog))
        return;
    document.OnRoundCorners(dialog.radius);
}

} // namespace engine
