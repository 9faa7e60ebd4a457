// The Frame dialog's work on a flat document: a bevelled frame or a plain border around the
// image on a larger canvas, or a bevel inside it, each as one undo step.
#pragma once

#include "platform/gdi.h"

namespace engine {

class CImageDoc;

// String ids of the Frame dialog and its work.
constexpr unsigned IDS_UNDO_FRAME = 58049;
constexpr unsigned IDS_UNDO_BEVEL = 58050;
constexpr unsigned IDS_FRAME_TYPE_FRAME = 58053;
constexpr unsigned IDS_FRAME_TYPE_BORDER = 58054;
constexpr unsigned IDS_FRAME_TYPE_BEVEL = 58055;
constexpr unsigned IDS_FRAME_TOO_NARROW = 58056;
constexpr unsigned IDS_FRAME_FAILED = 58057;
constexpr unsigned IDS_BORDER_FAILED = 58058;
constexpr unsigned IDS_BEVEL_FAILED = 58059;
constexpr unsigned IDS_USE_FOREGROUND = 58070;
constexpr unsigned IDS_USE_BACKGROUND = 58071;
constexpr unsigned IDS_UNDO_BORDER = 58075;

enum FrameType : int { kFrameAddFrame = 0, kFrameAddBorder = 1, kFrameBevel = 2 };

// The dialog's values; they start so for each document and keep what its last use left.
struct FrameSettings {
    int width = 6;
    int height = 6;
    int outer = 3;
    int inner = 3;
    int direction = 0; // 0 raised (Up), 1 sunken (Down)
    int type = kFrameAddFrame;
    platform::COLORREF matte = 0x808080;
};

enum class FrameOutcome {
    Done, // the dialog closes
    Failed, // the routine failed, its message shown; the dialog closes
    StayOpen, // refused before any change (too narrow, or the layers were kept): the dialog stays
};

// Does the work on the document's active image. A document that gained layers since the
// dialog opened is asked to be flattened again first.
FrameOutcome ApplyFrame(CImageDoc& document, const FrameSettings& settings);

} // namespace engine
