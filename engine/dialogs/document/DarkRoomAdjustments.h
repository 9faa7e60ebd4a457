// The dark room's quick adjustments without their window: ten values over four dialog-less
// adjustments, one of them active at a time, committed as one undo step when the user turns to
// another or to a command, or thrown away.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace engine {

class CImageDoc;
class CImageObjectView;
struct AdjustmentRecord;

// The active adjustment.
enum DarkRoomKind : int {
    kDarkRoomNone = -1,
    kDarkRoomColorBalance = 0,
    kDarkRoomBrightnessContrast = 1,
    kDarkRoomHueSaturation = 2,
    kDarkRoomBacklighting = 3,
    kDarkRoomFillFlash = 4,
};

// The ten values, in the order of their edits 1309 to 1318.
enum DarkRoomValue : int {
    kCyanRed,
    kMagentaGreen,
    kYellowBlue,
    kBrightness,
    kContrast,
    kHue,
    kSaturation,
    kLuminosity,
    kBacklightingAmount,
    kFillFlashAmount,
    kDarkRoomValueCount
};

struct DarkRoomAxis {
    DarkRoomKind kind;
    int minimum;
    int maximum;
    // What segment 0 of the value's bar holds at value 0 (the bar shows value + offset).
    int offset;
};
const DarkRoomAxis& DarkRoomAxisOf(int value);

// Where the adjustments work: the active editing view and its document.
struct DarkRoomTarget {
    CImageDoc* document = nullptr;
    CImageObjectView* view = nullptr;
};

class DarkRoomAdjustments {
public:
    // Reads "dark room"/"interactive" (default on) and listens for documents closing.
    DarkRoomAdjustments();
    ~DarkRoomAdjustments();
    DarkRoomAdjustments(const DarkRoomAdjustments&) = delete;
    DarkRoomAdjustments& operator=(const DarkRoomAdjustments&) = delete;

    int active = kDarkRoomNone;
    int busy = 0;
    bool interactive = true;
    bool preserveLuminosity = true;
    int balanceRange = 0;
    int hueRange = 0;
    std::array<int, kDarkRoomValueCount> values {};
    // The labels beside the bars: the value, or the name while backlighting or fill flash rests.
    std::array<std::string, kDarkRoomValueCount> labels;

    // The controls of a kind were reset: the bar shows the values again.
    std::function<void(int kind)> controlsReset;

    // A value from its spin or bar, clamped to its axis: shown at once, applied when a document
    // can take it.
    void SetValue(int value, int amount);
    // The active adjustment as one undo step; its controls go back to 0.
    void Commit();
    // The active adjustment thrown away, the layer back as it was.
    void Undo();
    // Shows the active adjustment on the layer (with Interactive off nothing shows until then).
    void PreviewNow();
    void SetInteractive(bool on);
    void SetBalanceRange(int range);
    void SetHueRange(int range);
    void SetPreserveLuminosity(bool on);
    // Another command takes over the adjustments: what is pending is committed, unless the bar
    // itself is calling.
    void OnResetToolOptions();
    // A command button: the pending adjustment first, then the command on a document that can
    // take it; false when there is none.
    bool BeforeCommand();
    // The neutral colour (blue, green, red bytes) picked on the view: one "Color Cast" step group.
    void ApplyColorCast(const std::uint8_t sample[3]);
    // Old Photo on the active document, when it can take it.
    void OldPhoto();

    // A kind's values to 0 and its labels to rest.
    void ResetKind(int kind);
    // The document goes: an adjustment pending on it ends, the layer put back.
    void OnDocumentClosing(CImageDoc* document);

private:
    // The document that can take a change now: it exists and its layer is, or becomes, raster.
    DarkRoomTarget Editable();
    void Activate(int kind, const DarkRoomTarget& where);
    AdjustmentRecord* Record(int kind) const;
    void ApplyValue(int value);
    void Label(int value);
    // The values a pending adjustment holds in its range, shown on their controls.
    void ShowPending(std::initializer_list<std::pair<int, double>> held);
    // An adjustment whose layer left its document (deleted, its creation undone, the optimize
    // copy replaced) ends without touching the layer again.
    void ForgetIfLayerGone();
    // The person chose another layer or picture while an adjustment was pending: it is committed
    // on the layer it was made on, so that what comes next works on the one now active.
    void CommitIfTargetChanged();

    std::array<AdjustmentRecord*, 5> records_ {};
    // The document whose layer the pending adjustment holds.
    CImageDoc* document_ = nullptr;
    int closingListener_ = 0;
};

// Where the dark room works now (the windows install the answer); without one, or with a null
// document, every change only moves its control.
std::function<DarkRoomTarget()>& DarkRoomTargetSource();

// The one set of dark room adjustments of the engine.
DarkRoomAdjustments& TheDarkRoom();

} // namespace engine
