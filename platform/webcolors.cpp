// The named web colours in alphabetical order, HLS to RGB, and the RGB and HSB triples.
#include "platform/webcolors.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

struct WebColorRow {
    COLORREF value;
    const char* name;
};

// The CSS colour keywords with one spelling of each gray/grey pair ("lightgrey" with e, the
// rest with a), cornflowerblue named "cornflower", and darkseagreen as 8FBC8B: stored colour
// names of both programs' documents and settings depend on these exact rows.
constexpr WebColorRow kWebColorTable[kWebColorCount] = {
    { RGB(0xF0, 0xF8, 0xFF), "aliceblue" },
    { RGB(0xFA, 0xEB, 0xD7), "antiquewhite" },
    { RGB(0x00, 0xFF, 0xFF), "aqua" },
    { RGB(0x7F, 0xFF, 0xD4), "aquamarine" },
    { RGB(0xF0, 0xFF, 0xFF), "azure" },
    { RGB(0xF5, 0xF5, 0xDC), "beige" },
    { RGB(0xFF, 0xE4, 0xC4), "bisque" },
    { RGB(0x00, 0x00, 0x00), "black" },
    { RGB(0xFF, 0xEB, 0xCD), "blanchedalmond" },
    { RGB(0x00, 0x00, 0xFF), "blue" },
    { RGB(0x8A, 0x2B, 0xE2), "blueviolet" },
    { RGB(0xA5, 0x2A, 0x2A), "brown" },
    { RGB(0xDE, 0xB8, 0x87), "burlywood" },
    { RGB(0x5F, 0x9E, 0xA0), "cadetblue" },
    { RGB(0x7F, 0xFF, 0x00), "chartreuse" },
    { RGB(0xD2, 0x69, 0x1E), "chocolate" },
    { RGB(0xFF, 0x7F, 0x50), "coral" },
    { RGB(0x64, 0x95, 0xED), "cornflower" },
    { RGB(0xFF, 0xF8, 0xDC), "cornsilk" },
    { RGB(0xDC, 0x14, 0x3C), "crimson" },
    { RGB(0x00, 0xFF, 0xFF), "cyan" },
    { RGB(0x00, 0x00, 0x8B), "darkblue" },
    { RGB(0x00, 0x8B, 0x8B), "darkcyan" },
    { RGB(0xB8, 0x86, 0x0B), "darkgoldenrod" },
    { RGB(0xA9, 0xA9, 0xA9), "darkgray" },
    { RGB(0x00, 0x64, 0x00), "darkgreen" },
    { RGB(0xBD, 0xB7, 0x6B), "darkkhaki" },
    { RGB(0x8B, 0x00, 0x8B), "darkmagenta" },
    { RGB(0x55, 0x6B, 0x2F), "darkolivegreen" },
    { RGB(0xFF, 0x8C, 0x00), "darkorange" },
    { RGB(0x99, 0x32, 0xCC), "darkorchid" },
    { RGB(0x8B, 0x00, 0x00), "darkred" },
    { RGB(0xE9, 0x96, 0x7A), "darksalmon" },
    { RGB(0x8F, 0xBC, 0x8B), "darkseagreen" },
    { RGB(0x48, 0x3D, 0x8B), "darkslateblue" },
    { RGB(0x2F, 0x4F, 0x4F), "darkslategray" },
    { RGB(0x00, 0xCE, 0xD1), "darkturquoise" },
    { RGB(0x94, 0x00, 0xD3), "darkviolet" },
    { RGB(0xFF, 0x14, 0x93), "deeppink" },
    { RGB(0x00, 0xBF, 0xFF), "deepskyblue" },
    { RGB(0x69, 0x69, 0x69), "dimgray" },
    { RGB(0x1E, 0x90, 0xFF), "dodgerblue" },
    { RGB(0xB2, 0x22, 0x22), "firebrick" },
    { RGB(0xFF, 0xFA, 0xF0), "floralwhite" },
    { RGB(0x22, 0x8B, 0x22), "forestgreen" },
    { RGB(0xFF, 0x00, 0xFF), "fuchsia" },
    { RGB(0xDC, 0xDC, 0xDC), "gainsboro" },
    { RGB(0xF8, 0xF8, 0xFF), "ghostwhite" },
    { RGB(0xFF, 0xD7, 0x00), "gold" },
    { RGB(0xDA, 0xA5, 0x20), "goldenrod" },
    { RGB(0x80, 0x80, 0x80), "gray" },
    { RGB(0x00, 0x80, 0x00), "green" },
    { RGB(0xAD, 0xFF, 0x2F), "greenyellow" },
    { RGB(0xF0, 0xFF, 0xF0), "honeydew" },
    { RGB(0xFF, 0x69, 0xB4), "hotpink" },
    { RGB(0xCD, 0x5C, 0x5C), "indianred" },
    { RGB(0x4B, 0x00, 0x82), "indigo" },
    { RGB(0xFF, 0xFF, 0xF0), "ivory" },
    { RGB(0xF0, 0xE6, 0x8C), "khaki" },
    { RGB(0xE6, 0xE6, 0xFA), "lavender" },
    { RGB(0xFF, 0xF0, 0xF5), "lavenderblush" },
    { RGB(0x7C, 0xFC, 0x00), "lawngreen" },
    { RGB(0xFF, 0xFA, 0xCD), "lemonchiffon" },
    { RGB(0xAD, 0xD8, 0xE6), "lightblue" },
    { RGB(0xF0, 0x80, 0x80), "lightcoral" },
    { RGB(0xE0, 0xFF, 0xFF), "lightcyan" },
    { RGB(0xFA, 0xFA, 0xD2), "lightgoldenrodyellow" },
    { RGB(0x90, 0xEE, 0x90), "lightgreen" },
    { RGB(0xD3, 0xD3, 0xD3), "lightgrey" },
    { RGB(0xFF, 0xB6, 0xC1), "lightpink" },
    { RGB(0xFF, 0xA0, 0x7A), "lightsalmon" },
    { RGB(0x20, 0xB2, 0xAA), "lightseagreen" },
    { RGB(0x87, 0xCE, 0xFA), "lightskyblue" },
    { RGB(0x77, 0x88, 0x99), "lightslategray" },
    { RGB(0xB0, 0xC4, 0xDE), "lightsteelblue" },
    { RGB(0xFF, 0xFF, 0xE0), "lightyellow" },
    { RGB(0x00, 0xFF, 0x00), "lime" },
    { RGB(0x32, 0xCD, 0x32), "limegreen" },
    { RGB(0xFA, 0xF0, 0xE6), "linen" },
    { RGB(0xFF, 0x00, 0xFF), "magenta" },
    { RGB(0x80, 0x00, 0x00), "maroon" },
    { RGB(0x66, 0xCD, 0xAA), "mediumaquamarine" },
    { RGB(0x00, 0x00, 0xCD), "mediumblue" },
    { RGB(0xBA, 0x55, 0xD3), "mediumorchid" },
    { RGB(0x93, 0x70, 0xDB), "mediumpurple" },
    { RGB(0x3C, 0xB3, 0x71), "mediumseagreen" },
    { RGB(0x7B, 0x68, 0xEE), "mediumslateblue" },
    { RGB(0x00, 0xFA, 0x9A), "mediumspringgreen" },
    { RGB(0x48, 0xD1, 0xCC), "mediumturquoise" },
    { RGB(0xC7, 0x15, 0x85), "mediumvioletred" },
    { RGB(0x19, 0x19, 0x70), "midnightblue" },
    { RGB(0xF5, 0xFF, 0xFA), "mintcream" },
    { RGB(0xFF, 0xE4, 0xE1), "mistyrose" },
    { RGB(0xFF, 0xE4, 0xB5), "moccasin" },
    { RGB(0xFF, 0xDE, 0xAD), "navajowhite" },
    { RGB(0x00, 0x00, 0x80), "navy" },
    { RGB(0xFD, 0xF5, 0xE6), "oldlace" },
    { RGB(0x80, 0x80, 0x00), "olive" },
    { RGB(0x6B, 0x8E, 0x23), "olivedrab" },
    { RGB(0xFF, 0xA5, 0x00), "orange" },
    { RGB(0xFF, 0x45, 0x00), "orangered" },
    { RGB(0xDA, 0x70, 0xD6), "orchid" },
    { RGB(0xEE, 0xE8, 0xAA), "palegoldenrod" },
    { RGB(0x98, 0xFB, 0x98), "palegreen" },
    { RGB(0xAF, 0xEE, 0xEE), "paleturquoise" },
    { RGB(0xDB, 0x70, 0x93), "palevioletred" },
    { RGB(0xFF, 0xEF, 0xD5), "papayawhip" },
    { RGB(0xFF, 0xDA, 0xB9), "peachpuff" },
    { RGB(0xCD, 0x85, 0x3F), "peru" },
    { RGB(0xFF, 0xC0, 0xCB), "pink" },
    { RGB(0xDD, 0xA0, 0xDD), "plum" },
    { RGB(0xB0, 0xE0, 0xE6), "powderblue" },
    { RGB(0x80, 0x00, 0x80), "purple" },
    { RGB(0xFF, 0x00, 0x00), "red" },
    { RGB(0xBC, 0x8F, 0x8F), "rosybrown" },
    { RGB(0x41, 0x69, 0xE1), "royalblue" },
    { RGB(0x8B, 0x45, 0x13), "saddlebrown" },
    { RGB(0xFA, 0x80, 0x72), "salmon" },
    { RGB(0xF4, 0xA4, 0x60), "sandybrown" },
    { RGB(0x2E, 0x8B, 0x57), "seagreen" },
    { RGB(0xFF, 0xF5, 0xEE), "seashell" },
    { RGB(0xA0, 0x52, 0x2D), "sienna" },
    { RGB(0xC0, 0xC0, 0xC0), "silver" },
    { RGB(0x87, 0xCE, 0xEB), "skyblue" },
    { RGB(0x6A, 0x5A, 0xCD), "slateblue" },
    { RGB(0x70, 0x80, 0x90), "slategray" },
    { RGB(0xFF, 0xFA, 0xFA), "snow" },
    { RGB(0x00, 0xFF, 0x7F), "springgreen" },
    { RGB(0x46, 0x82, 0xB4), "steelblue" },
    { RGB(0xD2, 0xB4, 0x8C), "tan" },
    { RGB(0x00, 0x80, 0x80), "teal" },
    { RGB(0xD8, 0xBF, 0xD8), "thistle" },
    { RGB(0xFF, 0x63, 0x47), "tomato" },
    { RGB(0x40, 0xE0, 0xD0), "turquoise" },
    { RGB(0xEE, 0x82, 0xEE), "violet" },
    { RGB(0xF5, 0xDE, 0xB3), "wheat" },
    { RGB(0xFF, 0xFF, 0xFF), "white" },
    { RGB(0xF5, 0xF5, 0xF5), "whitesmoke" },
    { RGB(0xFF, 0xFF, 0x00), "yellow" },
    { RGB(0x9A, 0xCD, 0x32), "yellowgreen" },
};

bool validRow(int index) { return index >= 0 && index < kWebColorCount; }

double scaled(double value, double divisor, double reciprocal, ColorArithmetic arithmetic)
{
    return arithmetic == ColorArithmetic::Reciprocal ? value * reciprocal : value / divisor;
}

float HueToValue(float m1, float m2, float hue, ColorArithmetic arithmetic)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    const auto sixtieth = [arithmetic](float x) {
        return arithmetic == ColorArithmetic::Reciprocal ? x * 0.016666668f : x / 60;
    };
    if (hue < 60)
        return m1 + sixtieth((m2 - m1) * hue);
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + sixtieth((m2 - m1) * (240 - hue));
    return m1;
}

BYTE toByte(float value) { return static_cast<BYTE>(static_cast<int>(value * 255)); }

} // namespace

CColorHls CColorHls::FromHls(float hue, float lightness, float saturation, ColorArithmetic arithmetic)
{
    CColorHls c;
    c.m_hue = hue;
    c.m_lightness = lightness;
    c.m_saturation = saturation;
    c.m_rgbValid = false;
    c.m_hlsValid = true;
    c.m_arithmetic = arithmetic;
    return c;
}

void CColorHls::UpdateRgb()
{
    if (m_rgbValid)
        return;
    if (m_saturation == 0) {
        const BYTE grey = toByte(m_lightness);
        m_rgb = RGB(grey, grey, grey);
    } else {
        const float m2 = m_lightness <= 0.5f ? m_lightness * (1 + m_saturation)
                                             : m_lightness + m_saturation - m_lightness * m_saturation;
        const float m1 = 2 * m_lightness - m2;
        m_rgb = RGB(toByte(HueToValue(m1, m2, m_hue + 120, m_arithmetic)),
            toByte(HueToValue(m1, m2, m_hue, m_arithmetic)), toByte(HueToValue(m1, m2, m_hue - 120, m_arithmetic)));
    }
    m_rgbValid = true;
}

std::string CColorHls::ToHexString()
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRed(), GetGreen(), GetBlue());
    return text;
}

HsvTriple RgbTripleToHsv(const RgbTriple& rgb)
{
    const int red = rgb.red, green = rgb.green, blue = rgb.blue;
    const int max = std::max({ red, green, blue });
    const int min = std::min({ red, green, blue });
    HsvTriple hsb { 0, 0, max };
    const double d = max - min;
    if (d == 0)
        return hsb;
    hsb.saturation = static_cast<int>(d / max * 255);
    double sixths;
    if (max == red)
        sixths = (green - blue) / d;
    else if (max == green)
        sixths = (blue - red) / d + 2;
    else
        sixths = (red - green) / d + 4;
    double degrees = sixths * 60;
    if (degrees < 0)
        degrees += 360;
    if (degrees == 360)
        degrees = 0;
    hsb.hue = static_cast<int>(degrees);
    return hsb;
}

RgbTriple HsvTripleToRgb(const HsvTriple& hsv, ColorArithmetic arithmetic)
{
    const int hue = hsv.hue, saturation = hsv.saturation, brightness = hsv.brightness;
    const double v = brightness;
    const double chroma = scaled(double(saturation) * v, 255, 1.0 / 255, arithmetic);
    const double m = v - chroma;
    const double sixths = scaled(hue, 60, 1.0 / 60, arithmetic);
    const auto t = [](double x) { return static_cast<int>(x); };
    if (hue > 60 && hue <= 300) {
        if (hue < 120)
            return { t(m + chroma * (2 - sixths)), t(v), t(m) };
        if (hue < 180)
            return { t(m), t(v), t(m + chroma * (sixths - 2)) };
        if (hue < 240)
            return { t(m), t(m + chroma * (4 - sixths)), t(v) };
        return { t(m + chroma * (sixths - 4)), t(m), t(v) };
    }
    if (hue > 300)
        return { t(v), t(m), t(m + scaled(chroma * (360 - hue), 60, 1.0 / 60, arithmetic)) };
    return { t(v), t(m + chroma * sixths), t(m) };
}

COLORREF WebSafeColor(int index)
{
    if (index < 0 || index >= 216)
        return 0;
    return RGB(255 - 51 * (index / 36), 255 - 51 * ((index / 6) % 6), 255 - 51 * (index % 6));
}

std::string NamedColorName(int index) { return validRow(index) ? kWebColorTable[index].name : ""; }

CColorHls NamedColorAt(int index) { return CColorHls(validRow(index) ? kWebColorTable[index].value : 0); }

int FindNamedColor(COLORREF color, std::string& name)
{
    for (int i = 0; i < kWebColorCount; ++i)
        if (kWebColorTable[i].value == color) {
            name = kWebColorTable[i].name;
            return i;
        }
    return -1;
}

int FindNamedWebColor(COLORREF color, CColorHls& out)
{
    for (int i = 0; i < kWebColorCount; ++i)
        if (kWebColorTable[i].value == color) {
            out = CColorHls(color);
            return i;
        }
    return -1;
}

} // namespace platform
