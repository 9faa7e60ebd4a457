// The document commands in front of the web tile, lens flare and lighting effects: each turns a
// text layer into pixels first (asking) and records its undo step on the active image.
#pragma once

namespace engine {

class CImageDoc;

// Web Tile: the active image's part under the selection bounds tiles seamlessly, one "Tile" step.
void OnWebTile(CImageDoc& document);
// Off in the image-map mode, and in the edit mode while a saved channel is the edit target, a
// layer floats or no layer is active.
bool OnUpdateWebTile(const CImageDoc& document);

// The lens-flare tool's click at (x, y), in the active image's coordinates: one "Flare" step,
// then the flare centred there.
void LensFlareAt(CImageDoc& document, int x, int y);

// Lighting: after the Lighting dialog ends with OK, one "Lighting" step, then the whole active
// image lit with the dialog's values. The dialog opens with its defaults and the light colour
// of the profile; nothing changes when it is cancelled.
void OnLighting(CImageDoc& document);

} // namespace engine
