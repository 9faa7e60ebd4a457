// Document commands that work on a layer's own image rather than the edit target: making a
// colour transparent, and putting a processed box back through the selection into a chosen
// image; and turning the selection into the document's path.
#pragma once

namespace engine {

class CDibImage;
class CImageDoc;

// The byte of a pixel (blue, green, red) that a colour channel of the channels window stands
// for: red (kind 0) 2, green (1) 1, blue (2, and the 3 and 4 that share its flag) 0; -1 for any
// other kind.
int ColourChannelByte(int kind);

// The colour distance the transparency commands take as "the same colour" (0: exactly).
int GetTransparencyTolerance();
void SetTransparencyTolerance(int tolerance);

// What the red-eye tool does through its channel: correct the red, or paint with the editor's
// foreground or background colour. Any other value does nothing.
enum RedEyeOption : int { kRedEyeCorrect = 0, kRedEyeForeground = 1, kRedEyeBackground = 2 };
int GetRedEyeOption();
void SetRedEyeOption(int option);

// The pixels of the editor's foreground colour, background colour, or of the layer image's
// upper left pixel become transparent in the active layer's image: through the selection when
// there is one, else in the whole image, where the optimize settings also take the colour as
// their transparent colour. One undo step "Create Mask".
void OnMakeForegroundTransparent(CImageDoc& doc);
void OnMakeBackgroundTransparent(CImageDoc& doc);
void OnMakeCornerTransparent(CImageDoc& doc);
// In the edit mode with an active layer that is neither floating nor a style layer.
bool OnUpdateCreateTransparency(const CImageDoc& doc);

// Makes the outlines of the selection the document's path (a refused path keeps the old one)
// and redraws the view.
void OnSelectionToPath(CImageDoc& doc);
// In the edit mode with something selected, unless the editing view's tool is the path tool.
bool OnUpdateSelectionToPath(CImageDoc& doc);

// Puts the processed box back into `target` at (x, y) of the target's own coordinates through
// the selection mask in the paint mode, with an undo step of the rectangle unless text is 0.
// Only colour images combine. The normal mode lays the box over the target; replace mixes
// colour and alpha alike by the mask, so that transparency made in the box carries over.
void BlendBackThroughSelectionInto(CImageDoc& doc, CDibImage* target, CDibImage* processed, int x, int y, int width,
    int height, unsigned text, int paintMode);

} // namespace engine
