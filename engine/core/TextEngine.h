// Fonts and text on pictures: the stored font record of text layers, a device context that
// gathers text-outs, and the font service that measures and draws them. The window system
// installs the service; without one no font can be had, so text measures empty and draws nothing.
#pragma once

#include "platform/gdi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The font record as text layers store it (60 bytes, little-endian).
struct LogFont {
    std::int32_t height = 0; // negative: character height in pixels; positive: cell height
    std::int32_t width = 0; // average character width, 0 for the face's own
    std::int32_t escapement = 0; // tenths of a degree, counter-clockwise
    std::int32_t orientation = 0;
    std::int32_t weight = 0; // 0 normal, else 1..1000
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char faceName[32] {};
};
static_assert(sizeof(LogFont) == 60, "the stored font record is 60 bytes");

LogFont LogFontFromBytes(const std::uint8_t* bytes);
void LogFontToBytes(const LogFont& font, std::uint8_t* bytes);

// Fonts beyond this character height are refused: no face is drawn that large, and a stored
// record asking for more would only ask for an impossible picture.
constexpr int kMaxTextFontPixels = 4096;

// Alignments of a text-out (the reference point of the text: left, right or centre, top or
// baseline).
constexpr int kTextAlignLeftTop = 0;
constexpr int kTextAlignRight = 2;
constexpr int kTextAlignCentre = 6;
constexpr int kTextAlignBaseline = 24;

struct TextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
};

// Widths of a character: the space before the ink (negative when the ink overhangs to the
// left), the ink, and the space after it (negative when it overhangs to the right).
struct AbcWidth {
    int a = 0;
    int b = 0;
    int c = 0;
};

// One text-out: the wide text with its reference point.
struct TextRun {
    int x = 0;
    int y = 0;
    std::wstring text;
};

// A device context with its selected font and text alignment. Drawing gathers the text-outs;
// the font service lays them on a picture afterwards.
struct TextDC {
    LogFont font;
    int align = kTextAlignLeftTop;
    std::vector<TextRun> runs;
};
void TextOutW(TextDC& dc, int x, int y, const wchar_t* text, int count);

class TextEngine {
public:
    virtual ~TextEngine() = default;
    virtual bool GetMetrics(const LogFont& font, TextMetrics* metrics) = 0;
    virtual bool GetExtent(const LogFont& font, const std::wstring& text, platform::SIZE* size) = 0;
    // The widths of the characters 0 to 255 of the Windows-1252 code page.
    virtual bool GetAbcWidths(const LogFont& font, AbcWidth widths[256]) = 0;
    // Lays the context's text-outs black on a white 8-bit picture (top-down, `stride` bytes a
    // row) without antialiasing, every pixel 0 or 255; with an outline width only the letters'
    // outlines, stroked that wide. False when the font cannot be had.
    virtual bool Draw(const TextDC& dc, std::uint8_t* pixels, int width, int height, int stride, int outlineWidth)
        = 0;
};
// Installs the font service (null removes it); returns the previous one.
TextEngine* SetTextEngine(TextEngine* engine);
TextEngine* GetTextEngine();

// The Unicode character of a Windows-1252 byte; bytes the code page leaves undefined keep their
// value, as the system's conversion does.
wchar_t Cp1252ToWide(std::uint8_t byte);

} // namespace engine
