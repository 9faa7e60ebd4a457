// The tools of the colour adjustments with a dialog record here: brightness-contrast, levels,
// colour balance, hue-saturation, posterize, threshold and curves.
#pragma once

#include "engine/document/PictureHold.h"
#include "engine/pixel/tools.h"

#include <functional>

namespace engine {

class CImageDoc;

// A tool record of an adjustment: its options (only a title) made once for the type, a private
// record of 8 zero bytes, and the control callback, which answers halt.
ToolRecord* AdjustmentToolNew(int type, const char* title, ToolControlFunc control);
// Frees the private record that AdjustmentToolNew made.
void AdjustmentToolFreePrivate(ToolRecord* tool);

// Fills the tool table's rows of the adjustment tools: init opens the adjustment on the view's
// active image; halt and free cancel it. The curves tool also picks colours on the view.
void RegisterAdjustmentTools();

// After an adjustment tool's dialog ended its adjustment (OK, Cancel): the dialog goes out of
// sight, and the tool record the adjustment took as the active tool is freed.
void EndAdjustmentTool(int type);

// Ends the adjustment that an adjustment dialog holds open, as the tool's halt does: the layer
// comes back and the dialog goes. Given a document, only an adjustment of one of its images. The
// histogram, which changes nothing, is left open. False when nothing was ended.
bool HaltOpenAdjustment(const CImageDoc* document = nullptr);

// The one door of every road that changes a document (a command of any window, a key, a pick, a
// dialog answered OK): the adjustment in progress ends before the road acts, and so does every
// endable hold on a picture (PictureHold). An adjustment dialog
// still previewing ends as when another tool is chosen, and a pending dark-room move becomes a
// step of its own; afterwards no adjustment holds any document's undo record, so the road's own
// step is recorded and nothing puts kept pixels back over what it did. False when none was in
// progress.
bool EndAdjustmentInProgress();
// True while an adjustment holds the undo record of any document.
bool AnyAdjustmentHoldsARecord();
// The same door for a road that reaches one document only (its file watch, its auto-save): the
// adjustment and the endable holds on that document end, those on another picture stay.
// False when none held it.
bool EndAdjustmentOf(const CImageDoc& document);

// The last line under every step a document makes: a step made while an adjustment still holds
// the document's undo record ends that adjustment first (an adjustment dialog as its Cancel, a
// pending dark-room move as a step of its own, a command's dialog that previews as its Cancel),
// so the step is kept and nothing puts kept pixels back over it later. Every road is meant to
// reach a door before it changes anything; this one counts each time it had to act, so that walks
// can fail on a road that came this far. False when the record is still held afterwards.
bool SettleAdjustmentLate(const CImageDoc& document);
// How many times SettleAdjustmentLate found an adjustment holding a record, over the process.
int LateAdjustmentSettles();

// The modeless dialogs of the adjustment tools (types 17 to 24). The windows install their host;
// without one the tools work on their records alone.
class AdjustmentDialogHost {
public:
    virtual ~AdjustmentDialogHost() = default;
    // Before the tool opens its adjustment: the dialog is made on first use and tied to the
    // tool's record, so that what the tool shows while it opens reaches the dialog.
    virtual void Prepare(int toolType) = 0;
    // After: the dialog shows the values the tool starts from.
    virtual void Show(int toolType) = 0;
    // The tool ended (OK, Cancel, another tool): the dialog goes out of sight.
    virtual void Hide(int toolType) = 0;
};
// Installs the host (null: none); returns the one installed before.
AdjustmentDialogHost* SetAdjustmentDialogHost(AdjustmentDialogHost* host);
AdjustmentDialogHost* GetAdjustmentDialogHost();

} // namespace engine
