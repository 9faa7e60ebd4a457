// Text measuring and the text-outs of lines, on a font service of fixed widths: block boxes by
// alignment, line breaks (never read past the length), turned lines, signed origins, the code
// page, and the coverage of a black-on-white picture.
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/TextDrawing.h"
#include "engine/document/TextLayers.h"
#include "engine/pixel/regions.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/recording_text_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace engine {
namespace {

using platform::RECT;

// Ascent 10, descent 3, leading 2; every character 10 wide, except 'j' whose ink starts 3
// pixels left of its origin and 'f' whose ink ends 2 pixels past its advance.
class FixedFont final : public TextEngine {
public:
    // The height 13 is ascent plus descent. With the leading of 2, one line lies 15 below the
    // previous one, the step the line tests expect.
    bool GetMetrics(const LogFont&, TextMetrics* m) override
    {
        *m = { 13, 10, 3, 2 };
        return true;
    }
    // Ten per character, without the overhangs; those are reported by GetAbcWidths alone.
    bool GetExtent(const LogFont&, const std::wstring& text, platform::SIZE* size) override
    {
        *size = { static_cast<platform::LONG>(10 * text.size()), 13 };
        return true;
    }
    bool GetAbcWidths(const LogFont&, AbcWidth widths[256]) override
    {
        // The three widths of a character add up to its advance, which stays 10 for the two
        // special ones: -3 + 13 + 0 for 'j' and 0 + 12 - 2 for 'f'.
        for (int c = 0; c < 256; ++c)
            widths[c] = { 0, 10, 0 };
        widths['j'] = { -3, 13, 0 };
        widths['f'] = { 0, 12, -2 };
        return true;
    }
    // Paints nothing and reports success. The tests read recorded runs and measured sizes, not
    // pixels.
    bool Draw(const TextDC&, std::uint8_t*, int, int, int, int) override { return true; }
};

class TextDrawingTest : public testing::Test {
protected:
    void SetUp() override { previous_ = SetTextEngine(&font_); }
    void TearDown() override
    {
        SetTextEngine(previous_);
        // Drawing turned text leaves its cosine and sine in the global settings. They go back to
        // the values for level text so that a later test does not start out turned.
        GetEngineSettings().textRotationCos = 1.0f;
        GetEngineSettings().textRotationSin = 0.0f;
    }
    // Returns the text-outs recorded in a fresh device context. Any escapement other than 0 takes
    // the route for turned text.
    static std::vector<TextRun> linesOf(const char* text, int length, const LogFont& font, int x, int y)
    {
        TextDC dc;
        dc.font = font;
        if (font.escapement)
            DrawRotatedText(dc, &font, text, length, x, y);
        else
            DrawTextLines(dc, text, length, x, y);
        return dc.runs;
    }

    FixedFont font_;
    TextEngine* previous_ = nullptr;
};

TEST_F(TextDrawingTest, BlockBoxFollowsTheAlignment)
{
    const LogFont font;
    struct Case {
        int alignment;
        // Five characters are 50 wide. Alignment 0 starts at x = 100, 1 centres there (100 - 25 =
        // 75), 2 ends there (100 - 50 = 50), and the unknown value 7 behaves like 0.
        long left, right;
    } cases[] = { { 0, 100, 150 }, { 1, 75, 125 }, { 2, 50, 100 }, { 7, 100, 150 } };
    for (const Case& c : cases) {
        RECT box {};
        MeasureTextBlock(&box, &font, "abcde", 5, 100, 40, c.alignment);
        EXPECT_EQ(box.left, c.left) << c.alignment;
        EXPECT_EQ(box.right, c.right) << c.alignment;
        EXPECT_EQ(box.top, 30) << "the top is the ascent above the baseline";
        EXPECT_EQ(box.bottom, 43);
    }
}

TEST_F(TextDrawingTest, LinesAddTheirHeightsAndTheWidestLineCounts)
{
    const LogFont font;
    // A line adds 13 and a break adds 2, so two lines take 13 + 2 + 13 = 28 and three take 43. The
    // width is that of the longest line, not the sum.
    struct Case {
        const char* text;
        long width, height;
    } cases[] = {
        { "ab", 20, 13 },
        { "ab\r\n", 20, 15 }, // a trailing break adds only the leading
        { "ab\r\nabcd", 40, 28 },
        { "ab\r\n\r\nabc", 30, 43 }, // an empty line is as high as the font, not as wide as the rest
        { "ab\rabc", 30, 28 }, // a return without a line feed still ends the line
        { "ab\r", 20, 15 }, // a lone return at the end starts no further line
    };
    for (const Case& c : cases) {
        RECT box {};
        MeasureTextBlock(&box, &font, c.text, static_cast<int>(std::strlen(c.text)), 0, 10, 0);
        EXPECT_EQ(box.right - box.left, c.width) << c.text;
        EXPECT_EQ(box.bottom - box.top, c.height) << c.text;
    }
}

TEST_F(TextDrawingTest, OverhangsWidenTheRun)
{
    TextDC dc;
    platform::SIZE size {};
    // 'j' comes first and 'f' last, so both inks stick out of the run, one on either side.
    EXPECT_EQ(MeasureTextAbc(dc, "jaf", 3, &size), 3);
    EXPECT_EQ(size.cx, 30 + 3 + 2) << "the advances, then both overhangs";
    EXPECT_EQ(size.cy, 13);
    // The result is 0, the length passed in, although the size is that of both characters.
    EXPECT_EQ(MeasureTextAbc(dc, "ab", 0, &size), 0) << "no length measures to the terminating zero";
    EXPECT_EQ(size.cx, 20);
}

TEST_F(TextDrawingTest, LinesStopAtTheLengthAndSkipOnlyOneLineFeed)
{
    const LogFont font;
    struct Case {
        const char* text;
        int length;
        // The expected text-outs, in order. In the third case the first line feed belongs to the
        // return before it, and the second stays in the text of the next line.
        std::vector<std::wstring> lines;
    } cases[] = {
        { "ab\r\ncd", 6, { L"ab", L"cd" } },
        { "ab\rcd", 5, { L"ab", L"cd" } },
        { "ab\r\n\ncd", 7, { L"ab", L"\ncd" } },
        // The bytes after the length belong to someone else and are never drawn.
        { "ab\rXY", 3, { L"ab" } },
        { "ab\r\nXY", 4, { L"ab" } },
        { "", 0, {} },
    };
    for (const Case& c : cases) {
        const std::vector<TextRun> runs = linesOf(c.text, c.length, font, 5, 7);
        // A fatal check, because the loop below uses the same index for both lists.
        ASSERT_EQ(runs.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.lines[i]);
            EXPECT_EQ(runs[i].x, 5);
            // Lines are 13 + 2 = 15 apart, so the second one starts at 7 + 15 = 22.
            EXPECT_EQ(runs[i].y, 7 + 15 * static_cast<int>(i));
        }
    }
}

TEST_F(TextDrawingTest, TurnedTextStepsAcrossItsLinesWithSignedOrigins)
{
    LogFont font;
    // The escapement counts tenths of a degree, so 900 is a quarter turn.
    font.escapement = 900;
    std::vector<TextRun> runs = linesOf("a\r\nb\r\nc", 7, font, 40, 60);
    ASSERT_EQ(runs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // After a quarter turn the step from line to line runs along x: the origins are 40, 55 and
        // 70, while y stays at 60.
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].x, 40 + 15 * i);
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].y, 60);
    }
    EXPECT_NEAR(GetEngineSettings().textRotationSin, 1.0f, 1e-4);

    // Left of and above the picture the origin stays where it is instead of wrapping around.
    font.escapement = 1800;
    runs = linesOf("a\r\nb", 4, font, -5, -7);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x, -5);
    EXPECT_EQ(runs[0].y, -7);
    EXPECT_EQ(runs[1].x, -5);
    // A half turn makes the lines go upwards: -7 - 15 = -22.
    EXPECT_EQ(runs[1].y, -22);
}

TEST_F(TextDrawingTest, TurnedBoundsAreTheBoxOfTheTurnedBlock)
{
    LogFont font;
    font.escapement = 900;
    RECT box {};
    // The block 100..150 x 30..43 turned a quarter counter-clockwise about (100, 40).
    GetTextBounds(&box, &font, "abcde", 5, 100, 40, 0);
    // A point (x, y) moves to (100 + y - 40, 40 - (x - 100)). The heights 30 to 43 become x from
    // 90 to 103, and the widths 100 to 150 become y from 40 up to -10.
    EXPECT_EQ(box.left, 90);
    EXPECT_EQ(box.right, 103);
    EXPECT_EQ(box.top, -10);
    EXPECT_EQ(box.bottom, 40);
    font.escapement = 0;
    GetTextBounds(&box, &font, "abcde", 5, 100, 40, 0);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 30);
}

TEST_F(TextDrawingTest, NoFontServiceMeasuresNothing)
{
    SetTextEngine(nullptr);
    const LogFont font;
    // The box starts 2 wide and 2 high, so a call that left it untouched would fail the checks.
    RECT box { 1, 2, 3, 4 };
    MeasureTextBlock(&box, &font, "abc", 3, 10, 10, 0);
    EXPECT_EQ(box.right - box.left, 0);
    EXPECT_EQ(box.bottom - box.top, 0);
}

TEST(TextCodePage, WideTextIsWindows1252CutAndTerminated)
{
    // The last escape ends before the letter x, which is not a hexadecimal digit, so the text is
    // four bytes long.
    const std::string text = "\x80\xe9\x81x";
    wchar_t buffer[8];
    ToWideText(text, 4, buffer, 8);
    EXPECT_EQ(buffer[0], L'\x20ac');
    EXPECT_EQ(buffer[1], L'\xe9');
    EXPECT_EQ(buffer[2], L'\x81') << "an undefined byte keeps its value";
    EXPECT_EQ(buffer[3], L'x');
    EXPECT_EQ(buffer[4], L'\0');
    // Room for three leaves two characters and the terminator; the other two characters are
    // dropped.
    ToWideText(text, 4, buffer, 3);
    EXPECT_EQ(buffer[1], L'\xe9');
    EXPECT_EQ(buffer[2], L'\0');
}

TEST(TextCoverage, BlocksCountTheirBlackPixels)
{
    // Column block k of a 30 x 3 picture holds k black pixels.
    std::vector<std::uint8_t> picture(30 * 3, 255);
    // Black pixel i of block k goes to row i / 3 and column 3k + i % 3. Block 4 gets its whole top
    // row and the first pixel of the second row.
    for (int k = 0; k <= 9; ++k)
        for (int i = 0; i < k; ++i)
            picture[static_cast<std::size_t>((i / 3) * 30 + k * 3 + i % 3)] = 0;
    // Filled with 7, which is none of the expected values, so an element the call skips would be
    // noticed.
    std::vector<std::uint8_t> mask(10, 7);
    PixelRegion region;
    PixelRegionInitBuffer(&region, mask.data(), 0, 0, 10, 1, 1, true);
    ASSERT_TRUE(MonochromeToCoverage(picture.data(), 30, 3, 30, 3, &region));
    // The division rounds down: 4 x 255 / 9 is 113.3 and gives 113, while nine black pixels give
    // the full 255.
    for (int k = 0; k <= 9; ++k)
        EXPECT_EQ(mask[static_cast<std::size_t>(k)], k * 255 / 9) << k;
    EXPECT_EQ(mask[4], 113);
    EXPECT_FALSE(MonochromeToCoverage(picture.data(), 30, 3, 30, 0, &region));
}

TEST(TextBox, LeftEdgeOfTurnedTextFollowsTheAlignment)
{
    LogFont font;
    // Without an escapement the result is the 100 passed in, even with alignment 1.
    EXPECT_EQ(TextBoxLeft(&font, 100, 75, 0, 125, 10, 1), 100);
    font.escapement = 450;
    // The box is 130 - 80 = 50 wide. Turned text goes back from 100 by half of that for alignment
    // 1, by all of it for 2 and not at all for 0.
    EXPECT_EQ(TextBoxLeft(&font, 100, 80, 0, 130, 10, 1), 75);
    EXPECT_EQ(TextBoxLeft(&font, 100, 80, 0, 130, 10, 2), 50);
    EXPECT_EQ(TextBoxLeft(&font, 100, 80, 0, 130, 10, 0), 100);
}

using layertest::RecordingEditor;

class EditTextTest : public layertest::CanvasFixture {
protected:
    void TearDown() override
    {
        // The editor is a local variable of the test and is gone by now, so the global pointer to
        // it must be cleared.
        SetTextLayerEditor(nullptr);
        CanvasFixture::TearDown();
    }
};

TEST_F(EditTextTest, OpensTheEditorOnTheActiveTextLayerOnly)
{
    ASSERT_TRUE(newCanvas(20, 10, platform::RGB(255, 255, 255)));
    CSprite* text = CreateLayer(nullptr, "Text Layer", 100, 0, &doc);
    // The layer is made without an image, and its kind is set before the document takes it in.
    text->kind = kLayerText;
    doc.AddLayer(text, -1);
    EXPECT_FALSE(doc.OnUpdateEditText()) << "no text tool, no Edit Text";

    RecordingEditor editor;
    SetTextLayerEditor(&editor);
    EXPECT_TRUE(doc.OnUpdateEditText());
    doc.OnEditText();
    EXPECT_EQ(editor.edited, text);

    editor.open = true;
    EXPECT_FALSE(doc.OnUpdateEditText()) << "the dialog is open already";
    editor.open = false;
    // The text layer was added in front, so the last layer in the list is the canvas background.
    doc.SetActiveLayer(doc.layers.layers.back());
    EXPECT_FALSE(doc.OnUpdateEditText()) << "an image layer has no text to edit";
    // Cleared so that the check below can tell a new call from the earlier one. The command is run
    // although it is not offered and must do nothing by itself.
    editor.edited = nullptr;
    doc.OnEditText();
    EXPECT_EQ(editor.edited, nullptr);
}

} // namespace
} // namespace engine
