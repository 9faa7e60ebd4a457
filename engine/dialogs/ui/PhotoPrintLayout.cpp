// Places of Photo Print's pictures.
#include "engine/dialogs/ui/PhotoPrintLayout.h"

#include <algorithm>

namespace engine {

using platform::RECT;

// Works out, in whole printer pixels, where pictures land on a printed sheet and how a sheet
// rectangle shrinks into a preview. The capacity of a layout gives the page count, and PhotoPlace
// turns a position within one page into a rectangle. PhotoDrawRects then decides what part of a
// picture goes into such a place. No state is kept, and an unknown layout falls back to one
// full-page picture.
int PhotoPrintCapacity(int layout)
{
    switch (layout) {
    case kPhoto4x6:
        return 2;
    case kPhoto35x5:
        return 4;
    case kPhotoContactSheet:
        return 42;
    default:
        return 1;
    }
}

int PhotoPrintPageCount(int documents, int layout)
{
    const int capacity = PhotoPrintCapacity(layout);
    // Rounds up: 5 pictures at 4 a page give (5 + 3) / 4 = 2 pages.
    return documents <= 0 ? 0 : (documents + capacity - 1) / capacity;
}

int PhotoPrintGap(const PrinterMetrics& printer) { return static_cast<int>(printer.dpiX * 0.1); }

RECT PhotoPlace(const PrinterMetrics& p, int layout, int orientation, int k)
{
    const bool landscape = orientation == 2;
    const int gap = PhotoPrintGap(p);
    const int pw = p.physicalWidth, ph = p.physicalHeight;
    switch (layout) {
    case kPhoto4x6: {
        if (!landscape) {
            const int w = 6 * p.dpiX, h = 4 * p.dpiY;
            const int left = (pw - w) / 2;
            // On a 2550 x 3300 sheet at 300 dpi, the tops are 420 and 1680, so two gaps part the
            // pictures.
            const int top = k == 0 ? ph / 2 - h - gap : ph / 2 + gap;
            return { left, top, left + w, top + h };
        }
        const int w = 4 * p.dpiX, h = 6 * p.dpiY;
        const int top = (ph - h) / 2;
        const int left = k == 0 ? pw / 2 - w - gap : pw / 2 + gap;
        return { left, top, left + w, top + h };
    }
    case kPhoto35x5: {
        const int w = landscape ? 5 * p.dpiX : static_cast<int>(3.5 * p.dpiX);
        const int h = landscape ? static_cast<int>(3.5 * p.dpiY) : 5 * p.dpiY;
        const int left = k % 2 == 0 ? pw / 2 - gap - w : pw / 2 + gap;
        const int top = k / 2 == 0 ? ph / 2 - gap - h : ph / 2 + gap;
        return { left, top, left + w, top + h };
    }
    case kPhotoContactSheet: {
        const int columns = landscape ? 7 : 6;
        const int rows = landscape ? 6 : 7;
        // The gap comes out of each cell, so the step w + gap stays one column wide.
        const int w = p.printableWidth() / columns - gap;
        const int h = p.printableHeight() / rows - gap;
        const int left = (k % columns) * (w + gap) + p.offsetX;
        const int top = (k / columns) * (h + gap) + p.offsetY;
        return { left, top, left + w, top + h };
    }
    default:
        return { p.offsetX, p.offsetY, pw - p.offsetX, ph - p.offsetY };
    }
}

PhotoDrawing PhotoDrawRects(int width, int height, const RECT& place, int fit)
{
    const int w = place.right - place.left, h = place.bottom - place.top;
    PhotoDrawing drawing;
    // A picture smaller than its place both ways is fitted whole even when cropping was asked for.
    if (fit == kPhotoScaleToFit || (width <= w && height <= h)) {
        drawing.dest = FitRectToAspect(place, width, height);
        return drawing;
    }
    drawing.dest = place;
    drawing.partial = true;
    // Crops around the middle: 3000 pixels into 1800 start at x = 600.
    const int x = width > w ? (width - w) / 2 : 0;
    const int y = height > h ? (height - h) / 2 : 0;
    drawing.source = { x, y, x + std::min(width, w), y + std::min(height, h) };
    return drawing;
}

RECT MapToPreview(const RECT& r, const RECT& page, double scale)
{
    RECT mapped;
    mapped.left = static_cast<int>(r.left / scale + page.left);
    mapped.top = static_cast<int>(r.top / scale + page.top);
    // Scales the width apart from the position, so equal places stay equal in the preview.
    mapped.right = static_cast<int>((r.right - r.left) / scale + mapped.left);
    mapped.bottom = static_cast<int>((r.bottom - r.top) / scale + mapped.top);
    return mapped;
}

} // namespace engine
