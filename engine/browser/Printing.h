// Where a printed picture goes on the page: the printer's page metrics, the four layouts of the
// Print sheet, the fitted rectangle, the part of a picture that falls into a clipped rectangle,
// and the texts of a print job. Plain rules, so that they can be checked without a printer.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// A printer page in device pixels: the whole sheet, the offset of the printable area from its
// corner, and the dots per inch of both axes. Drawing starts at the printable area's corner.
struct PrinterMetrics {
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int dpiX = 0;
    int dpiY = 0;
    // The printable area's size.
    int printableWidth() const { return physicalWidth - 2 * offsetX; }
    int printableHeight() const { return physicalHeight - 2 * offsetY; }
};

// PrintImage's layouts.
enum PrintLayout : int {
    kPrintBestFit = 1,
    kPrintStretch = 2,
    kPrintScale = 3,
    kPrintMargins = 4,
};

// The Print sheet's layout radio buttons, as the settings keep the choice.
constexpr std::uint16_t kPrintOptionBestFit = 3701;
constexpr std::uint16_t kPrintOptionStretch = 3702;
constexpr std::uint16_t kPrintOptionMargins = 3703;
constexpr std::uint16_t kPrintOptionScale = 3704;

// What a layout needs besides the picture's size: the scale factors of the scale layout, the
// margins (inches) of the margins layout and the header's height in device pixels.
struct PrintPlacement {
    double xScale = 1.0;
    double yScale = 1.0;
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
    int headerHeight = 0;
};

// The largest rectangle of the proportions width : height centred in the rectangle.
platform::RECT FitRectToAspect(const platform::RECT& rect, int width, int height);

// The picture's rectangle on the page, in device pixels from the printable area's corner. Any
// layout other than the four above stretches the picture over the printable area.
platform::RECT ComputePrintRect(
    const PrinterMetrics& printer, const PrintPlacement& placement, int layout, int imageWidth, int imageHeight);

// The layout of a settings radio id.
int PrintLayoutOfOption(std::uint16_t option);

// The part of a picture drawn stretched onto dest that shows through clip: the visible rectangle
// on the device and the picture's source rectangle (x, width; top and bottom counted from the
// picture's top row). Nothing when the two rectangles do not meet or the picture is empty.
struct DibSourcePart {
    platform::RECT visible {};
    int sourceX = 0;
    int sourceTop = 0;
    int sourceWidth = 0;
    int sourceBottom = 0;
    int sourceHeight() const { return sourceBottom - sourceTop; }
};
std::optional<DibSourcePart> DibSourceRect(
    const platform::RECT& dest, const platform::RECT& clip, int dibWidth, int dibHeight);

// The header band over the page: the rectangle in device pixels for a printable width.
platform::RECT PrintHeaderBand(int printableWidth, int dpiX, int dpiY);

// The print job's name for a document path: "Printing: " and the file name. With forMemory (the
// page pictures of Photo Print) a name holding ".TMP" becomes "Graphics".
std::string PrintJobName(const std::string& path, bool forMemory);

} // namespace engine
