// The 140 named web colours, a colour value with an HLS side, and the integer RGB and HSB triples
// the colour pages of both programs work on.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace platform {

// How a step divides by 60 or 255: the editor multiplies by the rounded reciprocal, the main
// program divides. The two can differ in the last bit, which truncation to a byte can show.
enum class ColorArithmetic { Reciprocal, Quotient };

class CColorHls {
public:
    explicit CColorHls(COLORREF color = 0)
        : m_rgb(color)
    {
    }
    // A colour given by its HLS side: hue in degrees 0..360, saturation and lightness 0..1.
    static CColorHls FromHls(
        float hue, float lightness, float saturation, ColorArithmetic arithmetic = ColorArithmetic::Reciprocal);

    COLORREF GetRGB()
    {
        UpdateRgb();
        return m_rgb;
    }
    int GetRed() { return GetRValue(GetRGB()); }
    int GetGreen() { return GetGValue(GetRGB()); }
    int GetBlue() { return GetBValue(GetRGB()); }
    // Computes the RGB side from the HLS side when it is not current.
    void UpdateRgb();
    // Six upper-case hexadecimal digits, red first, no "#".
    std::string ToHexString();

private:
    COLORREF m_rgb = 0;
    float m_hue = 0, m_saturation = 0, m_lightness = 0;
    bool m_rgbValid = true;
    bool m_hlsValid = false;
    ColorArithmetic m_arithmetic = ColorArithmetic::Reciprocal;
};

struct RgbTriple {
    int red = 0, green = 0, blue = 0; // 0..255
    bool operator==(const RgbTriple&) const = default;
};

struct HsvTriple {
    int hue = 0; // degrees, 0..359
    int saturation = 0; // 0..255
    int brightness = 0; // 0..255
    bool operator==(const HsvTriple&) const = default;
};

HsvTriple RgbTripleToHsv(const RgbTriple& rgb);
RgbTriple HsvTripleToRgb(const HsvTriple& hsv, ColorArithmetic arithmetic = ColorArithmetic::Reciprocal);

// Web-safe colour 0..215: each channel one of 255, 204, 153, 102, 51, 0, red slowest, so 0 is
// white and 215 black; black outside that range.
COLORREF WebSafeColor(int index);

constexpr int kWebColorCount = 140;

// Row 0..139 of the table in alphabetical order; outside that, an empty name and black.
std::string NamedColorName(int index);
CColorHls NamedColorAt(int index);
// Index of the first row with exactly this value (the whole COLORREF), its name stored in
// `name`; -1 with `name` untouched when no row has it.
int FindNamedColor(COLORREF color, std::string& name);
// The same with the row as a colour value in `out`.
int FindNamedWebColor(COLORREF color, CColorHls& out);

} // namespace platform
