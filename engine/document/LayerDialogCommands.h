// The layer commands that ask a dialog first: New Layer (size, contents and name) and Layer
// Location (the dialog moves the layers itself).
#pragma once

namespace engine {

class CImageDoc;
class CSprite;
struct NewImageChoice;

// A floating layer is anchored as a layer of its own instead; otherwise the New Image dialog in
// layer mode, and on OK the new layer.
void OnNewLayerCommand(CImageDoc& document);
// The new layer of the choice, added at the active layer's place: 24 bits filled with the
// foreground colour (contents 1), the background colour (2) or white; an alpha plane of 0 for
// contents 3, else of 255 when the document already has layers. Null, after the low-memory
// message, when the picture cannot be made.
CSprite* AddNewLayer(CImageDoc& document, const NewImageChoice& choice);
void OnLayerLocationCommand(CImageDoc& document);
// Layer Location is off while its dialog is open, else it follows the layer image rule.
bool OnUpdateLayerLocation(const CImageDoc& document);

} // namespace engine
