// Text measuring and the text-outs of a text's lines.
#include "engine/document/TextDrawing.h"

#include "engine/core/EngineSettings.h"
#include "engine/pixel/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Counts wide characters including the terminator, so at most 1023 characters of a line are drawn.
constexpr int kWideLineChars = 1024;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Gives one wide character per byte; a negative length gives an empty string. The cast to an
// unsigned byte keeps codes above 127 from turning negative where char is signed.
std::wstring wideOf(const char* text, int length)
{
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    for (int i = 0; i < length; ++i)
        wide[static_cast<std::size_t>(i)] = Cp1252ToWide(static_cast<std::uint8_t>(text[i]));
    return wide;
}

// The line's text-out, cut as the fixed conversion buffer cuts it.
void textOutLine(TextDC& dc, const char* text, int start, int count, int x, int y)
{
    // An empty line draws nothing, but the callers still move their origin on, so blank lines keep
    // their space.
    if (count <= 0)
        return;
    std::vector<wchar_t> buffer(kWideLineChars);
    // The length for the text-out is read back from the terminator in the buffer, so it matches
    // what survived the cut and not `count`.
    ToWideText(std::string(text + start, static_cast<std::size_t>(count)), count, buffer.data(), kWideLineChars);
    TextOutW(dc, x, y, buffer.data(), static_cast<int>(std::wcslen(buffer.data())));
}

// Distance between two baselines, for example 16 + 2 = 18 for a height of 16 and an external
// leading of 2. Without metrics it is 0, and all lines would then share one origin.
int lineStep(const LogFont& font)
{
    TextMetrics metrics;
    TextEngine* engine = GetTextEngine();
    if (!engine || !engine->GetMetrics(font, &metrics))
        return 0;
    return metrics.height + metrics.externalLeading;
}

} // namespace

namespace {

// The run's width from the font's character widths (null: the plain extent); the left overhang.
int measureRun(TextEngine& engine, const LogFont& font, const AbcWidth* widths, const char* text, int length,
    platform::SIZE* size)
{
    // The extent call comes first because it supplies the height, which the width table lacks. If
    // the table is missing, its width stands too and the overhang is 0.
    if (!engine.GetExtent(font, wideOf(text, length), size) || !widths || length == 0)
        return 0;
    long width = 0;
    for (int i = 0; i < length; ++i) {
        // The three parts add up to the advance; a and c are negative where a glyph reaches
        // outside its cell.
        const AbcWidth& w = widths[static_cast<std::uint8_t>(text[i])];
        width += w.a + w.b + w.c;
    }
    int overhang = 0;
    const AbcWidth& first = widths[static_cast<std::uint8_t>(text[0])];
    // Ink sticking out at either end is added back so the width covers it. A single character with
    // a = -2, b = 10, c = -1 sums to 7, then gains 2 and 1 to reach 10, and the overhang returned
    // is 2.
    if (first.a < 0) {
        overhang = -first.a;
        width += overhang;
    }
    const AbcWidth& last = widths[static_cast<std::uint8_t>(text[length - 1])];
    if (last.c < 0)
        width -= last.c;
    size->cx = static_cast<platform::LONG>(width);
    return overhang;
}

} // namespace

int MeasureTextAbc(TextDC& dc, const char* text, int length, platform::SIZE* size)
{
    *size = {};
    TextEngine* engine = GetTextEngine();
    if (!text || !engine)
        return 0;
    if (length == 0)
        length = static_cast<int>(std::strlen(text));
    AbcWidth widths[256];
    const bool haveWidths = engine->GetAbcWidths(dc.font, widths);
    return measureRun(*engine, dc.font, haveWidths ? widths : nullptr, text, length, size);
}

// Measures the first character twice, in two copies of the font that differ only in the italic
// flag, and returns the difference in width. A null or empty text returns before anything is
// measured.
int ItalicOverhang(const LogFont* font, const char* text)
{
    if (!font || !font->italic || !text || !text[0])
        return 0;
    TextDC italic;
    italic.font = *font;
    TextDC upright;
    upright.font = *font;
    upright.font.italic = 0;
    platform::SIZE slanted {}, straight {};
    MeasureTextAbc(italic, text, 1, &slanted);
    MeasureTextAbc(upright, text, 1, &straight);
    // Held at 0 for faces whose italic character is narrower than the upright one.
    return std::max<int>(0, static_cast<int>(slanted.cx - straight.cx));
}

platform::RECT* MeasureTextBlock(
    platform::RECT* out, const LogFont* font, const char* text, int length, int x, int y, int alignment)
{
    *out = {};
    TextEngine* engine = GetTextEngine();
    TextMetrics metrics;
    if (!font || !engine || !engine->GetMetrics(*font, &metrics))
        return out;
    // The character widths are the font's, fetched once for all the lines.
    AbcWidth widths[256];
    const bool haveWidths = engine->GetAbcWidths(*font, widths);
    long width = 0, height = 0;
    ForEachTextLine(text, length, [&](int start, int count, bool endedByReturn) {
        platform::SIZE size {};
        // An empty line is as high as the font and has no width; measuring it with no length
        // would take the rest of the text as the line.
        if (count > 0)
            measureRun(*engine, *font, haveWidths ? widths : nullptr, text + start, count, &size);
        else
            size.cy = metrics.height;
        width = std::max<long>(width, size.cx);
        // Leading is counted only after a line ended by a return. With a height of 16 and a
        // leading of 2, "A\rB" gives 18 + 16 = 34.
        height += size.cy + (endedByReturn ? metrics.externalLeading : 0);
    });
    const int w = static_cast<int>(width);
    // y is the first baseline, so the box starts one ascent above it: y = 100, ascent 12 and
    // height 34 give 88 to 122.
    out->top = y - metrics.ascent;
    out->bottom = out->top + static_cast<int>(height);
    // With x = 100 and w = 51, centring gives 75 to 126 (the half is rounded down), ending at x
    // gives 49 to 100, and starting at x gives 100 to 151.
    if (alignment == 1)
        out->left = x - w / 2;
    else if (alignment == 2)
        out->left = x - w;
    else
        out->left = x;
    out->right = alignment == 2 ? x : out->left + w;
    return out;
}

platform::RECT* GetTextBounds(
    platform::RECT* out, const LogFont* font, const char* text, int length, int x, int y, int alignment)
{
    MeasureTextBlock(out, font, text, length, x, y, alignment);
    // Only a box empty in both directions is returned as it is; one with height but no width is
    // still turned.
    if (!font || font->escapement == 0 || (out->left >= out->right && out->top >= out->bottom))
        return out;
    Matrix3 m;
    Matrix3Identity(&m);
    // The reference point is moved to the origin, the turn applied there and the point moved back,
    // so (x, y) itself stays put. Escapement is in tenths of a degree and the sign is reversed
    // because y grows downwards: 900 becomes about -1.571 radians.
    Matrix3Translate(&m, -x, -y);
    Matrix3Rotate(&m, -(font->escapement * 0.1) * kRadiansPerDegree);
    Matrix3Translate(&m, x, y);
    const double cornersX[4] = { double(out->left), double(out->right), double(out->right), double(out->left) };
    const double cornersY[4] = { double(out->top), double(out->top), double(out->bottom), double(out->bottom) };
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        double nx = 0, ny = 0;
        Matrix3TransformPoint(&m, cornersX[i], cornersY[i], &nx, &ny);
        // The first corner seeds all four limits; otherwise the initial zeros would stretch the
        // box to the picture's origin.
        minX = i ? std::min(minX, nx) : nx;
        maxX = i ? std::max(maxX, nx) : nx;
        minY = i ? std::min(minY, ny) : ny;
        maxY = i ? std::max(maxY, ny) : ny;
    }
    out->left = static_cast<platform::LONG>(minX);
    out->top = static_cast<platform::LONG>(minY);
    out->right = static_cast<platform::LONG>(maxX);
    out->bottom = static_cast<platform::LONG>(maxY);
    return out;
}

void ToWideText(const std::string& text, int length, wchar_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return;
    // Clearing the whole buffer also provides the terminator, because the copy below stops at
    // least one place short of the end.
    std::fill(buffer, buffer + capacity, L'\0');
    // The text's own size is one of the limits, so a `length` larger than the string reads nothing
    // past it. A negative length copies nothing.
    const int count = std::min({ length, capacity - 1, static_cast<int>(text.size()) });
    for (int i = 0; i < count; ++i)
        buffer[i] = Cp1252ToWide(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]));
}

void DrawTextLines(TextDC& dc, const char* text, int length, int x, int y)
{
    if (!text || length <= 0)
        return;
    const int step = lineStep(dc.font);
    ForEachTextLine(text, length, [&](int start, int count, bool) {
        // y is captured by reference and moves after each line, including empty ones.
        textOutLine(dc, text, start, count, x, y);
        y += step;
    });
}

// The font must not be null here; DrawRotatedText checks that before calling. The result goes into
// the engine-wide settings, so each call replaces the previous rotation.
void SetTextRotation(const LogFont* font)
{
    const double angle = (font->escapement * 0.1) * 0.017453;
    EngineSettings& settings = GetEngineSettings();
    settings.textRotationCos = static_cast<float>(std::cos(angle));
    settings.textRotationSin = static_cast<float>(std::sin(angle));
}

void DrawRotatedText(TextDC& dc, const LogFont* font, const char* text, int length, int x, int y)
{
    if (!font || !text || length <= 0)
        return;
    // Must run before the loop, which reads the sine and cosine back from the shared settings.
    SetTextRotation(font);
    const EngineSettings& settings = GetEngineSettings();
    const int step = lineStep(*font);
    // Origins stay signed: text that starts left of or above the picture is cut there, not
    // wrapped to its far side.
    ForEachTextLine(text, length, [&](int start, int count, bool) {
        textOutLine(dc, text, start, count, x, y);
        // The step runs at right angles to the baseline. With a step of 18, an escapement of 0
        // moves the origin by (0, 18), 900 by (18, 0) and 450 by (12, 12), the fractions being
        // dropped on each line.
        x += static_cast<int>(step * settings.textRotationSin);
        y += static_cast<int>(step * settings.textRotationCos);
    });
}

} // namespace engine
