// Photo Print's pages: how many pictures a page layout holds, where each one goes on the sheet,
// which part of a picture fills its place, and the sheet's picture in the preview. Coordinates
// are printer pixels from the sheet's corner.
#pragma once

#include "engine/browser/Printing.h"

namespace engine {

enum PhotoPrintLayout : int {
    kPhotoFullPage = 0,
    kPhoto4x6 = 1,
    kPhoto35x5 = 2,
    kPhotoContactSheet = 3,
};
enum PhotoPrintFit : int {
    kPhotoCropToFit = 0,
    kPhotoScaleToFit = 1,
};

// Pictures per page: 1, 2, 4 or 42.
int PhotoPrintCapacity(int layout);
int PhotoPrintPageCount(int documents, int layout);
// The tenth of an inch between pictures.
int PhotoPrintGap(const PrinterMetrics& printer);
// The k-th place of a page (orientation 2 landscape, else portrait). Full Page and the contact
// sheet fill the printable area.
platform::RECT PhotoPlace(const PrinterMetrics& printer, int layout, int orientation, int k);

// What a picture of width x height draws into its place: the destination and, when only a part
// is drawn, that part of the picture (from its top-left).
struct PhotoDrawing {
    platform::RECT dest {};
    platform::RECT source {};
    bool partial = false;
};
PhotoDrawing PhotoDrawRects(int width, int height, const platform::RECT& place, int fit);

// A sheet rectangle in the preview, where the sheet shows as page at M sheet pixels a preview
// pixel.
platform::RECT MapToPreview(const platform::RECT& rect, const platform::RECT& page, double scale);

} // namespace engine
