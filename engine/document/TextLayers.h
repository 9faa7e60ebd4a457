// Text layers: their rendering from text and font into a picture with optional shadows, and
// what the Text dialog and Edit Text ask of the document.
#pragma once

#include "engine/core/TextEngine.h"
#include "platform/gdi.h"

#include <cstdint>
#include <string>

namespace engine {

class CImageDoc;
class CSprite;
struct PixelRegion;

// What the Text dialog hands the document for a new or changed text layer.
struct TextLayerParams {
    LogFont font;
    std::string text;
    int alignment = 0; // 0 left, 1 centre, 2 right
    platform::COLORREF colour = 0;
    int x = 0;
    int y = 0;
    int outlineOnly = 0;
    int hardShadow = 0;
    platform::COLORREF hardShadowColour = 0;
    int antialias = 1;
    CSprite* layer = nullptr; // the layer to update
};

// Pictures of text larger than this on a side, or of more pixels than a picture may have, are
// not made: the text then renders nothing.
constexpr int kMaxTextBitmapSide = 32767;

// Coverage of a black-on-white 8-bit picture (`stride` bytes a row, top-down) into the mask
// region: each mask pixel counts the black pixels of its factor x factor block,
// count x 255 / factor². False for an unusable picture or factor.
bool MonochromeToCoverage(
    const std::uint8_t* pixels, int width, int height, int stride, int factor, PixelRegion* mask);
// The left edge of a text box for the anchor x: x itself for unturned text, else by alignment.
int TextBoxLeft(const LogFont* font, int x, int left, int top, int right, int bottom, int alignment);

// The editor's Text dialog, which Edit Text opens on a layer. The editor installs it while its
// text tool exists; without it Edit Text is off.
class TextLayerEditor {
public:
    virtual ~TextLayerEditor() = default;
    virtual void EditTextLayer(CImageDoc& document, CSprite& layer) = 0;
    virtual bool IsTextDialogOpen(const CImageDoc& document) const = 0;
    // Whether the open Text dialog has text, which it renders again when the settings change.
    virtual bool TextDialogHasText(const CImageDoc& document) const { (void)document; return false; }
    // A click of the text tool away from any text layer: new text at the canvas point.
    virtual void StartNewText(CImageDoc& document, int x, int y) { (void)document, (void)x, (void)y; }
    // Another tool took over: the open Text dialog closes.
    virtual void CloseTextDialog(CImageDoc& document) { (void)document; }
};
TextLayerEditor* SetTextLayerEditor(TextLayerEditor* editor);
TextLayerEditor* GetTextLayerEditor();

// Whether a change of the text tool's settings renders text into the document: while its Text
// dialog is open, the dialog's text (into the dialog's own layer, whichever layer is active, or a
// new one); otherwise the active layer when it is a text layer.
bool TextSettingsRenderInto(const CImageDoc& document);

} // namespace engine
