// Page placement of printed pictures and the names of print jobs.
#include "engine/browser/Printing.h"

#include "engine/core/Utilities.h"

#include <algorithm>

namespace engine {

using platform::RECT;

namespace {

// Cuts toward zero, so 2.9 gives 2; callers that want rounding add 0.5 first.
int truncated(double value) { return static_cast<int>(value); }

} // namespace

// Shrinks one side and centres the picture in it. In a box of 800 by 600, a picture of 1600 by 800
// gets height 800 * 800 / 1600 = 400 and runs from 100 to 500. An empty picture or box returns the
// box unchanged, which also avoids dividing by zero.
RECT FitRectToAspect(const RECT& rect, int width, int height)
{
    const int rw = rect.right - rect.left;
    const int rh = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || rw <= 0 || rh <= 0)
        return rect;
    const double picture = double(width) / height;
    const double box = double(rw) / rh;
    RECT fitted = rect;
    if (picture > box) {
        const int newHeight = truncated(double(rw) * height / width);
        fitted.top = rect.top + (rh - newHeight) / 2;
        fitted.bottom = fitted.top + newHeight;
    } else if (picture < box) {
        const int newWidth = truncated(double(rh) * width / height);
        fitted.left = rect.left + (rw - newWidth) / 2;
        fitted.right = fitted.left + newWidth;
    }
    return fitted;
}

// Results are in printer dots counted from the corner of the printable area, with the top pushed
// down by the header height.
RECT ComputePrintRect(
    const PrinterMetrics& printer, const PrintPlacement& placement, int layout, int imageWidth, int imageHeight)
{
    const int t = placement.headerHeight;
    switch (layout) {
    case kPrintBestFit:
        return FitRectToAspect({ 0, t, printer.printableWidth(), printer.printableHeight() }, imageWidth, imageHeight);
    case kPrintScale:
        // The factors are used as they are: whole factors only would print 0.5 as nothing.
        return { 0, t, truncated(imageWidth * placement.xScale), t + truncated(imageHeight * placement.yScale) };
    case kPrintMargins: {
        RECT area;
        // Margins are measured from the paper's edge, so the unprintable offset is taken off: at
        // 600 dpi a left margin of 0.5 is 300 dots, and with an offset of 100 the area starts at
        // 200. A margin smaller than the offset starts at 0.
        area.top = std::max(0, t + truncated(printer.dpiY * placement.top) - printer.offsetY);
        area.left = std::max(0, truncated(printer.dpiX * placement.left) - printer.offsetX);
        area.right = truncated(printer.physicalWidth - printer.dpiX * placement.right - printer.offsetX);
        area.bottom = truncated(printer.physicalHeight - printer.dpiY * placement.bottom - printer.offsetY);
        return FitRectToAspect(area, imageWidth, imageHeight);
    }
    // Stretch and unknown layouts fill the area and ignore the picture's proportions.
    default:
        return { 0, t, printer.printableWidth(), printer.printableHeight() };
    }
}

int PrintLayoutOfOption(std::uint16_t option)
{
    switch (option) {
    case kPrintOptionBestFit:
        return kPrintBestFit;
    case kPrintOptionStretch:
        return kPrintStretch;
    case kPrintOptionScale:
        return kPrintScale;
    default:
        return kPrintMargins;
    }
}

std::optional<DibSourcePart> DibSourceRect(const RECT& dest, const RECT& clip, int dibWidth, int dibHeight)
{
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    if (dibWidth <= 0 || dibHeight <= 0 || destWidth <= 0 || destHeight <= 0)
        return std::nullopt;
    DibSourcePart part;
    // Only the overlap of target and clip is drawn; without one there is no part to return.
    part.visible = { std::max(dest.left, clip.left), std::max(dest.top, clip.top), std::min(dest.right, clip.right),
        std::min(dest.bottom, clip.bottom) };
    const RECT& v = part.visible;
    if (v.right <= v.left || v.bottom <= v.top)
        return std::nullopt;
    // Target dots per picture pixel. With 100 pixels over 200 dots, sx is 2, so a clip from 50 to
    // 150 starts at pixel 25 and is 50 wide.
    const double sx = double(destWidth) / dibWidth;
    const double sy = double(destHeight) / dibHeight;
    part.sourceX = truncated((v.left - dest.left) / sx + 0.5);
    part.sourceTop = truncated((v.top - dest.top) / sy + 0.5);
    // A row position counted from the picture's top, whereas sourceWidth is a count of columns.
    part.sourceBottom = truncated((v.bottom - v.top) / sy + part.sourceTop + 0.5);
    part.sourceWidth = truncated((v.right - v.left) / sx + part.sourceX + 0.5) - part.sourceX;
    return part;
}

// A quarter inch high, ending half an inch down, with half an inch free on both sides: 4800 dots
// at 600 dpi give 300 to 4500 across and 150 to 300 down.
RECT PrintHeaderBand(int printableWidth, int dpiX, int dpiY)
{
    RECT band;
    band.left = dpiX / 2;
    band.right = band.left + printableWidth - dpiX;
    band.bottom = dpiY / 2;
    band.top = band.bottom - dpiY / 4;
    return band;
}

std::string PrintJobName(const std::string& path, bool forMemory)
{
    constexpr unsigned kPrintingPrefix = 8774;
    constexpr unsigned kTemporaryMark = 17;
    constexpr unsigned kGraphicsName = 80;
    std::string name = LoadResCString(kPrintingPrefix) + GetFileNamePart(path.c_str());
    // The mark is looked for in the whole name, prefix included, and a hit replaces all of it.
    if (forMemory && name.find(LoadResCString(kTemporaryMark)) != std::string::npos)
        name = LoadResCString(kGraphicsName);
    return name;
}

} // namespace engine
