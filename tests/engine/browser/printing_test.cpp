// Where printed pictures land on the page, which part of a picture a clipped rectangle shows,
// and the names of print jobs. The expected rectangles come from print_geometry.py beside
// this file, which works them out on its own.
#include "engine/browser/Printing.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace engine;
using platform::RECT;

namespace {

// Turns a rectangle into a tuple, which googletest can compare and print field by field.
std::tuple<int, int, int, int> Tie(const RECT& r) { return { r.left, r.top, r.right, r.bottom }; }

// Sends each case through ComputePrintRect. Example for layout 1 on the plain sheet: below the 600
// header 4800 by 6000 remain, a 1000 by 500 picture grows to 4800 by 2400, and half of the spare
// 3600 puts its top at 600 + 1800 = 2400.
TEST(PrintGeometry, FourLayoutsOnTwoPrinters)
{
    const PrinterMetrics sheet { 4800, 6600, 0, 0, 600, 600 };
    // The offsets count on both sides in layouts 1 and 2: 5100 - 2 * 150 gives the right edge
    // 4800, and 6600 - 2 * 100 the bottom edge 6400.
    const PrinterMetrics offset { 5100, 6600, 150, 100, 600, 600 };
    struct Case {
        const PrinterMetrics& printer;
        int layout;
        double scale;
        PrintPlacement margins;
        int header;
        int width, height;
        RECT expected;
    };
    const PrintPlacement none {};
    // After the two scales come the top, bottom, left and right margins in inches. At 600 dpi on
    // the plain sheet, left 0.75 becomes 450 and right 0.25 becomes 4800 - 150 = 4650. Top 1.0
    // plus the 600 header starts the area at 1200, and bottom 0.5 ends it at 6300.
    const PrintPlacement some { 1, 1, 1.0, 0.5, 0.75, 0.25, 0 };
    const Case cases[] = {
        // Best fit under a header, at 600 dpi: the wide picture is centred in the page's height.
        { sheet, 1, 1, none, 600, 1000, 500, { 0, 2400, 4800, 4800 } },
        { sheet, 1, 1, none, 600, 300, 900, { 1400, 600, 3400, 6600 } },
        { sheet, 2, 1, none, 600, 1000, 500, { 0, 600, 4800, 6600 } },
        { sheet, 7, 1, none, 600, 1000, 500, { 0, 600, 4800, 6600 } },
        // The scale layout keeps fractional factors.
        { sheet, 3, 1.5, none, 0, 1000, 500, { 0, 0, 1500, 750 } },
        { sheet, 3, 1.5, none, 0, 300, 900, { 0, 0, 450, 1350 } },
        { sheet, 3, 0.5, none, 600, 1000, 500, { 0, 600, 500, 850 } },
        { sheet, 3, 0.5, none, 600, 300, 900, { 0, 600, 150, 1050 } },
        { sheet, 4, 1, none, 0, 1000, 500, { 0, 2100, 4800, 4500 } },
        { sheet, 4, 1, none, 0, 300, 900, { 1300, 0, 3500, 6600 } },
        { sheet, 4, 1, some, 600, 1000, 500, { 450, 2700, 4650, 4800 } },
        { sheet, 4, 1, some, 600, 300, 900, { 1700, 1200, 3400, 6300 } },
        { offset, 1, 1, none, 600, 1000, 500, { 0, 2300, 4800, 4700 } },
        { offset, 1, 1, none, 600, 300, 900, { 1433, 600, 3366, 6400 } },
        { offset, 2, 1, none, 600, 300, 900, { 0, 600, 4800, 6400 } },
        { offset, 3, 0.5, none, 600, 1000, 500, { 0, 600, 500, 850 } },
        // Margins of 0: the whole sheet shifted by the offsets, left and top held at 0.
        { offset, 4, 1, none, 0, 1000, 500, { 0, 2012, 4950, 4487 } },
        { offset, 4, 1, none, 0, 300, 900, { 1392, 0, 3558, 6500 } },
        { offset, 4, 1, some, 600, 1000, 500, { 300, 2525, 4800, 4775 } },
        { offset, 4, 1, some, 600, 300, 900, { 1700, 1100, 3400, 6200 } },
    };
    for (const Case& c : cases) {
        PrintPlacement placement = c.margins;
        // Overwrites the scales that came with the margins, so the case's own factor counts on
        // both axes.
        placement.xScale = placement.yScale = c.scale;
        placement.headerHeight = c.header;
        EXPECT_EQ(Tie(ComputePrintRect(c.printer, placement, c.layout, c.width, c.height)), Tie(c.expected))
            << "layout " << c.layout << " scale " << c.scale << " picture " << c.width << "x" << c.height
            << " offset " << c.printer.offsetX;
    }
}

// The result is centred and fractions are cut off. For 3 to 1 in a box 100 wide and 200 high, the
// height is 100 / 3 = 33 and the top 20 + 167 / 2 = 103. In a box one unit wide the height can
// shrink to 0.
TEST(PrintGeometry, FitRectToAspect)
{
    const std::tuple<RECT, int, int, RECT> cases[] = {
        { { 0, 600, 4800, 6600 }, 1000, 500, { 0, 2400, 4800, 4800 } },
        { { 10, 20, 110, 220 }, 3, 1, { 10, 103, 110, 136 } },
        { { 10, 20, 110, 220 }, 1, 3, { 27, 20, 93, 220 } },
        { { 0, 0, 640, 480 }, 4, 3, { 0, 0, 640, 480 } },
        { { 5, 5, 6, 1000 }, 7, 3, { 5, 502, 6, 502 } },
        // Nothing to fit: the rectangle itself.
        { { 0, 0, 640, 480 }, 0, 3, { 0, 0, 640, 480 } },
    };
    for (const auto& [rect, w, h, expected] : cases)
        EXPECT_EQ(Tie(FitRectToAspect(rect, w, h)), Tie(expected)) << w << "x" << h;
}

// Maps the visible part of a scaled picture back to picture pixels. In the third case 200 pixels
// cover 300 units, so the 50 units clipped at the left give 50 / 1.5 = 33, and the 250 visible
// units give 167.
TEST(PrintGeometry, SourcePartOfAClippedPicture)
{
    struct Case {
        RECT dest, clip;
        int width, height;
        RECT visible;
        int x, top, w, bottom;
    };
    const Case cases[] = {
        { { 0, 2400, 4800, 4800 }, { 0, 2400, 4800, 4800 }, 1000, 500, { 0, 2400, 4800, 4800 }, 0, 0, 1000, 500 },
        { { 100, 100, 400, 250 }, { 0, 0, 250, 1000 }, 200, 100, { 100, 100, 250, 250 }, 0, 0, 100, 100 },
        { { 100, 100, 400, 250 }, { 150, 130, 1000, 200 }, 200, 100, { 150, 130, 400, 200 }, 33, 20, 167, 67 },
        { { 0, 0, 7, 5 }, { 1, 1, 6, 4 }, 3, 3, { 1, 1, 6, 4 }, 0, 1, 2, 3 },
    };
    for (const Case& c : cases) {
        const auto part = DibSourceRect(c.dest, c.clip, c.width, c.height);
        // Must be fatal, since the lines below read through the optional.
        ASSERT_TRUE(part.has_value());
        EXPECT_EQ(Tie(part->visible), Tie(c.visible));
        EXPECT_EQ(std::make_tuple(part->sourceX, part->sourceTop, part->sourceWidth, part->sourceBottom),
            std::make_tuple(c.x, c.top, c.w, c.bottom));
    }
    // Right and bottom edges are exclusive: the clip begins at 100, just where the picture ends,
    // so they share nothing and no part is returned.
    EXPECT_FALSE(DibSourceRect({ 0, 0, 100, 100 }, { 100, 0, 200, 100 }, 10, 10));
    EXPECT_FALSE(DibSourceRect({ 0, 0, 100, 100 }, { 0, 0, 100, 100 }, 0, 10));
}

TEST(PrintGeometry, LayoutOfTheSheetChoiceAndHeaderBand)
{
    EXPECT_EQ(PrintLayoutOfOption(3701), kPrintBestFit);
    EXPECT_EQ(PrintLayoutOfOption(3702), kPrintStretch);
    EXPECT_EQ(PrintLayoutOfOption(3703), kPrintMargins);
    EXPECT_EQ(PrintLayoutOfOption(3704), kPrintScale);
    // A value that is none of the four options falls back to the margins layout.
    EXPECT_EQ(PrintLayoutOfOption(0), kPrintMargins);
    // With 600 for both resolutions, the band is inset by half of that at each side (300 and 4800
    // - 300 = 4500) and runs from a quarter (150) to a half (300) from the top.
    EXPECT_EQ(Tie(PrintHeaderBand(4800, 600, 600)), Tie(RECT { 300, 150, 4500, 300 }));
}

TEST(PrintJobNames, FileNamePartAndTemporaryPictures)
{
    EXPECT_EQ(PrintJobName("/home/u/pictures/cat.png", false), "Printing: cat.png");
    EXPECT_EQ(PrintJobName("cat.png", false), "Printing: cat.png");
    EXPECT_EQ(PrintJobName("/tmp/work.TMP", false), "Printing: work.TMP");
    // The general name needs both the flag and the upper-case extension. The neighbouring cases
    // drop one of the two and get the file name.
    EXPECT_EQ(PrintJobName("/tmp/work.TMP", true), "Graphics");
    EXPECT_EQ(PrintJobName("/tmp/work.tmp", true), "Printing: work.tmp");
    // A very long name must come through whole, without being cut to a fixed buffer size.
    const std::string longName(1000, 'n');
    EXPECT_EQ(PrintJobName("/x/" + longName, false), "Printing: " + longName);
}

} // namespace
