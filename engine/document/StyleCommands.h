// The style layer and round-corner commands of the document: each asks its dialog for the
// values and then runs the effect on the active layer.
#pragma once

namespace engine {

class CImageDoc;

void OnFuzzyFrameCommand(CImageDoc& document);
// Decorative Border and Glow need an alpha channel or a selection, and say so without one.
void OnDecorativeBorderCommand(CImageDoc& document);
void OnDropShadowCommand(CImageDoc& document);
void OnGlowCommand(CImageDoc& document);
void OnNeonCommand(CImageDoc& document);
void OnRoundCornersCommand(CImageDoc& document);

} // namespace engine
