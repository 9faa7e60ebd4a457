// The preview-and-commit record of a darkroom adjustment: it keeps the pixels of the working
// area as they were, so that every preview starts from them, and leaves either one undo step
// or the untouched picture behind.
#pragma once

#include "app/document/CImageDoc.h"
#include "app/document/Lut.h"
#include "app/imagefiles/PixelRegion.h"

namespace app {

// Maps the source (the saved pixels) into the destination (a region of the same size and kind).
using ImageMapCallback = void (*)(void* data, const PixelRegion* source, PixelRegion* destination);

struct ImageMap {
    CImageDoc* document = nullptr;
    CDibImage* image = nullptr;
    PixelRegion source; // over the saved copy
    PixelRegion destination;
    CDibImage* saved = nullptr; // the area as it was, made at the first application
    int left = 0, top = 0, right = 0, bottom = 0;
    ImageMapCallback callback = nullptr;
    void* data = nullptr;
    bool applied = false;
    unsigned undoStringId = 0;
    bool recordUndo = false;
    // Whether the document recorded undo steps when the map was made: a map made while another
    // adjustment is pending leaves recording off for that one when it ends.
    bool undoWasEnabled = true;
    // A picture of a colour table is turned into true colour for the adjustment, with a step
    // that holds it as it was: that step is then the adjustment's one step.
    CImageDoc::PictureChange turned;
};

// The photo document that owns the picture, or null.
CImageDoc* PhotoDocumentOf(CDibImage* image);

// Turns the document's undo recording off for the life of the map. The document may be null.
// A picture the tables cannot map (one of a colour table that is not a grey ramp) is turned
// into true colour first when the change is to be recorded.
ImageMap* ImageMapNew(CImageDoc* document, CDibImage* image, unsigned undoStringId, bool recordUndo);
// Puts the saved pixels back, then shows the callback's mapping of them over the working area
// (the selection's box, or the whole picture) through the document's selection.
void ImageMapApply(ImageMap* map, ImageMapCallback callback, void* data);
// ImageMapApply with LutProcess of the tables.
void ImageMapApplyLut(ImageMap* map, const Lut* lut);
// Undo recording back as the map found it; the change becomes one undo step when it changed a
// pixel, recording was asked for and the document records. An adjustment that changed nothing
// leaves no step, and a turned picture back as it came. Frees the map.
void ImageMapCommit(ImageMap* map);
// The picture as it was before the first application (a turned picture with its colour table
// again); undo recording back as the map found it. Frees the map.
void ImageMapAbort(ImageMap* map);
// Frees the map and its saved copy, leaving the picture as it stands.
void ImageMapFree(ImageMap* map);

} // namespace app
