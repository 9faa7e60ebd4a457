// What the layer-style effects of the document share: the fill kinds of a selected-area fill,
// keeping the editor's colours, holding an undo group open for a scope, and keeping the
// selection aside in a hidden saved channel while an effect reshapes it.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace engine {

class CChannel;
class CDibImage;
class CImageDoc;
class CSprite;

constexpr platform::COLORREF kEffectWhite = 0xFFFFFF;
// The name of the frame layers the effects trace their shapes from.
inline const char* const kEffectFrameLayerName = "New";

// What CImageDoc::FillSelection lays down; 2 and 3 (and any other value) fill nothing.
enum FillKind : int {
    kFillKindForeground = 0,
    kFillKindBackground = 1,
    kFillKindTransparent = 4, // colour 0 with alpha 0
    kFillKindWhite = 5,
};

// The editor's foreground and background colours as they were when made; put back when it goes.
class SavedColours {
public:
    SavedColours();
    ~SavedColours();
    SavedColours(const SavedColours&) = delete;
    SavedColours& operator=(const SavedColours&) = delete;

private:
    platform::COLORREF foreground_;
    platform::COLORREF background_;
};

// An undo group open for the scope: it is closed on every way out, a failure included, so the
// document's history is never left inside a group.
class UndoGroupScope {
public:
    UndoGroupScope(CImageDoc& document, unsigned labelId);
    ~UndoGroupScope();
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;

private:
    CImageDoc& document_;
    unsigned labelId_;
};

// The selection stash: when the reference layer has no transparency of its own, its shape can
// only come from the selection, so a hidden copy of the selection is kept among the saved
// channels (as the active one) while the effect grows and feathers the selection itself.
// Without a reference layer the selection is kept whatever the layers are.
class SelectionStash {
public:
    SelectionStash(CImageDoc& document, const CSprite* reference);
    // A copy still held (a failure on the way) is loaded back and deleted.
    ~SelectionStash();
    SelectionStash(const SelectionStash&) = delete;
    SelectionStash& operator=(const SelectionStash&) = delete;

    bool Made() const { return copy_ != nullptr; }
    // Loads the stashed selection into the selection channel; the copy stays.
    void LoadBack();
    // Loads it back and deletes the copy; the saved channel that was active before is again.
    void Release();

private:
    CImageDoc& document_;
    CChannel* copy_ = nullptr;
    CChannel* activeBefore_ = nullptr;
};

// Whether a canvas enlarged by the margin on every side (and one pixel more) can still be
// counted; no picture that large could be made anyway.
bool UsableMargin(long long margin, long long width, long long height);
// Adds a layer around a fresh 24-bit picture whose alpha plane holds the value (no alpha plane
// for -1), placed at `at`, before the layer at the position (-1 the active one); it becomes
// the active layer.
CSprite* AddEffectLayer(
    CImageDoc* document, int width, int height, int alpha, const std::string& name, int position, platform::POINT at);
// Adds above the active layer an opaque frame of the colour, `inset` pixels wide, around a
// transparent inside of the canvas size.
CSprite* AddFrameLayer(CImageDoc* document, int canvasWidth, int canvasHeight, int inset, platform::COLORREF colour);
// Lays the picture's lightness over the mask's image where the selection (all of it with nothing
// selected) and the picture's alpha let it, as a grey floating layer glued there would; the
// selection is cleared after, as a paste leaves it.
void PasteLightnessInto(CImageDoc* document, CDibImage* picture, CChannel* mask);

} // namespace engine
