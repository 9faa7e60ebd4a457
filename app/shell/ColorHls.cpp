// HLS to RGB for CColorHls, and the named web colours in alphabetical order.
#include "app/shell/ColorHls.h"

#include <cstdio>

namespace app {
namespace {

// Turns HLS colours into RGB on demand and looks colours up in a fixed table of names. A colour
// made by FromHls starts with only its HLS side; the first read of a component, the packed value
// or the hex text runs UpdateRgb, which fills m_color through channel and sets m_rgbValid so that
// later reads reuse it. The free functions share the table: two go from a value to an index and
// two from an index to an entry, so an index found by one pair can be handed to the other.
struct NamedColor {
    platform::COLORREF value;
    // Must not be null, because FindNamedColor and NamedColorName build a std::string from it. If
    // kNamedWebColorCount were raised without adding entries, the extra slots would hold a null
    // name and the value of black.
    const char* name;
};

// The CSS colour keywords without the "grey" spellings (but with "lightgrey"), cornflowerblue
// named "cornflower", and darkseagreen as 8FBC8B.
constexpr NamedColor kNamedWebColors[kNamedWebColorCount] = {
    { platform::RGB(0xF0, 0xF8, 0xFF), "aliceblue" },
    { platform::RGB(0xFA, 0xEB, 0xD7), "antiquewhite" },
    { platform::RGB(0x00, 0xFF, 0xFF), "aqua" },
    { platform::RGB(0x7F, 0xFF, 0xD4), "aquamarine" },
    { platform::RGB(0xF0, 0xFF, 0xFF), "azure" },
    { platform::RGB(0xF5, 0xF5, 0xDC), "beige" },
    { platform::RGB(0xFF, 0xE4, 0xC4), "bisque" },
    { platform::RGB(0x00, 0x00, 0x00), "black" },
    { platform::RGB(0xFF, 0xEB, 0xCD), "blanchedalmond" },
    { platform::RGB(0x00, 0x00, 0xFF), "blue" },
    { platform::RGB(0x8A, 0x2B, 0xE2), "blueviolet" },
    { platform::RGB(0xA5, 0x2A, 0x2A), "brown" },
    { platform::RGB(0xDE, 0xB8, 0x87), "burlywood" },
    { platform::RGB(0x5F, 0x9E, 0xA0), "cadetblue" },
    { platform::RGB(0x7F, 0xFF, 0x00), "chartreuse" },
    { platform::RGB(0xD2, 0x69, 0x1E), "chocolate" },
    { platform::RGB(0xFF, 0x7F, 0x50), "coral" },
    { platform::RGB(0x64, 0x95, 0xED), "cornflower" },
    { platform::RGB(0xFF, 0xF8, 0xDC), "cornsilk" },
    { platform::RGB(0xDC, 0x14, 0x3C), "crimson" },
    { platform::RGB(0x00, 0xFF, 0xFF), "cyan" },
    { platform::RGB(0x00, 0x00, 0x8B), "darkblue" },
    { platform::RGB(0x00, 0x8B, 0x8B), "darkcyan" },
    { platform::RGB(0xB8, 0x86, 0x0B), "darkgoldenrod" },
    { platform::RGB(0xA9, 0xA9, 0xA9), "darkgray" },
    { platform::RGB(0x00, 0x64, 0x00), "darkgreen" },
    { platform::RGB(0xBD, 0xB7, 0x6B), "darkkhaki" },
    { platform::RGB(0x8B, 0x00, 0x8B), "darkmagenta" },
    { platform::RGB(0x55, 0x6B, 0x2F), "darkolivegreen" },
    { platform::RGB(0xFF, 0x8C, 0x00), "darkorange" },
    { platform::RGB(0x99, 0x32, 0xCC), "darkorchid" },
    { platform::RGB(0x8B, 0x00, 0x00), "darkred" },
    { platform::RGB(0xE9, 0x96, 0x7A), "darksalmon" },
    { platform::RGB(0x8F, 0xBC, 0x8B), "darkseagreen" },
    { platform::RGB(0x48, 0x3D, 0x8B), "darkslateblue" },
    { platform::RGB(0x2F, 0x4F, 0x4F), "darkslategray" },
    { platform::RGB(0x00, 0xCE, 0xD1), "darkturquoise" },
    { platform::RGB(0x94, 0x00, 0xD3), "darkviolet" },
    { platform::RGB(0xFF, 0x14, 0x93), "deeppink" },
    { platform::RGB(0x00, 0xBF, 0xFF), "deepskyblue" },
    { platform::RGB(0x69, 0x69, 0x69), "dimgray" },
    { platform::RGB(0x1E, 0x90, 0xFF), "dodgerblue" },
    { platform::RGB(0xB2, 0x22, 0x22), "firebrick" },
    { platform::RGB(0xFF, 0xFA, 0xF0), "floralwhite" },
    { platform::RGB(0x22, 0x8B, 0x22), "forestgreen" },
    { platform::RGB(0xFF, 0x00, 0xFF), "fuchsia" },
    { platform::RGB(0xDC, 0xDC, 0xDC), "gainsboro" },
    { platform::RGB(0xF8, 0xF8, 0xFF), "ghostwhite" },
    { platform::RGB(0xFF, 0xD7, 0x00), "gold" },
    { platform::RGB(0xDA, 0xA5, 0x20), "goldenrod" },
    { platform::RGB(0x80, 0x80, 0x80), "gray" },
    { platform::RGB(0x00, 0x80, 0x00), "green" },
    { platform::RGB(0xAD, 0xFF, 0x2F), "greenyellow" },
    { platform::RGB(0xF0, 0xFF, 0xF0), "honeydew" },
    { platform::RGB(0xFF, 0x69, 0xB4), "hotpink" },
    { platform::RGB(0xCD, 0x5C, 0x5C), "indianred" },
    { platform::RGB(0x4B, 0x00, 0x82), "indigo" },
    { platform::RGB(0xFF, 0xFF, 0xF0), "ivory" },
    { platform::RGB(0xF0, 0xE6, 0x8C), "khaki" },
    { platform::RGB(0xE6, 0xE6, 0xFA), "lavender" },
    { platform::RGB(0xFF, 0xF0, 0xF5), "lavenderblush" },
    { platform::RGB(0x7C, 0xFC, 0x00), "lawngreen" },
    { platform::RGB(0xFF, 0xFA, 0xCD), "lemonchiffon" },
    { platform::RGB(0xAD, 0xD8, 0xE6), "lightblue" },
    { platform::RGB(0xF0, 0x80, 0x80), "lightcoral" },
    { platform::RGB(0xE0, 0xFF, 0xFF), "lightcyan" },
    { platform::RGB(0xFA, 0xFA, 0xD2), "lightgoldenrodyellow" },
    { platform::RGB(0x90, 0xEE, 0x90), "lightgreen" },
    { platform::RGB(0xD3, 0xD3, 0xD3), "lightgrey" },
    { platform::RGB(0xFF, 0xB6, 0xC1), "lightpink" },
    { platform::RGB(0xFF, 0xA0, 0x7A), "lightsalmon" },
    { platform::RGB(0x20, 0xB2, 0xAA), "lightseagreen" },
    { platform::RGB(0x87, 0xCE, 0xFA), "lightskyblue" },
    { platform::RGB(0x77, 0x88, 0x99), "lightslategray" },
    { platform::RGB(0xB0, 0xC4, 0xDE), "lightsteelblue" },
    { platform::RGB(0xFF, 0xFF, 0xE0), "lightyellow" },
    { platform::RGB(0x00, 0xFF, 0x00), "lime" },
    { platform::RGB(0x32, 0xCD, 0x32), "limegreen" },
    { platform::RGB(0xFA, 0xF0, 0xE6), "linen" },
    { platform::RGB(0xFF, 0x00, 0xFF), "magenta" },
    { platform::RGB(0x80, 0x00, 0x00), "maroon" },
    { platform::RGB(0x66, 0xCD, 0xAA), "mediumaquamarine" },
    { platform::RGB(0x00, 0x00, 0xCD), "mediumblue" },
    { platform::RGB(0xBA, 0x55, 0xD3), "mediumorchid" },
    { platform::RGB(0x93, 0x70, 0xDB), "mediumpurple" },
    { platform::RGB(0x3C, 0xB3, 0x71), "mediumseagreen" },
    { platform::RGB(0x7B, 0x68, 0xEE), "mediumslateblue" },
    { platform::RGB(0x00, 0xFA, 0x9A), "mediumspringgreen" },
    { platform::RGB(0x48, 0xD1, 0xCC), "mediumturquoise" },
    { platform::RGB(0xC7, 0x15, 0x85), "mediumvioletred" },
    { platform::RGB(0x19, 0x19, 0x70), "midnightblue" },
    { platform::RGB(0xF5, 0xFF, 0xFA), "mintcream" },
    { platform::RGB(0xFF, 0xE4, 0xE1), "mistyrose" },
    { platform::RGB(0xFF, 0xE4, 0xB5), "moccasin" },
    { platform::RGB(0xFF, 0xDE, 0xAD), "navajowhite" },
    { platform::RGB(0x00, 0x00, 0x80), "navy" },
    { platform::RGB(0xFD, 0xF5, 0xE6), "oldlace" },
    { platform::RGB(0x80, 0x80, 0x00), "olive" },
    { platform::RGB(0x6B, 0x8E, 0x23), "olivedrab" },
    { platform::RGB(0xFF, 0xA5, 0x00), "orange" },
    { platform::RGB(0xFF, 0x45, 0x00), "orangered" },
    { platform::RGB(0xDA, 0x70, 0xD6), "orchid" },
    { platform::RGB(0xEE, 0xE8, 0xAA), "palegoldenrod" },
    { platform::RGB(0x98, 0xFB, 0x98), "palegreen" },
    { platform::RGB(0xAF, 0xEE, 0xEE), "paleturquoise" },
    { platform::RGB(0xDB, 0x70, 0x93), "palevioletred" },
    { platform::RGB(0xFF, 0xEF, 0xD5), "papayawhip" },
    { platform::RGB(0xFF, 0xDA, 0xB9), "peachpuff" },
    { platform::RGB(0xCD, 0x85, 0x3F), "peru" },
    { platform::RGB(0xFF, 0xC0, 0xCB), "pink" },
    { platform::RGB(0xDD, 0xA0, 0xDD), "plum" },
    { platform::RGB(0xB0, 0xE0, 0xE6), "powderblue" },
    { platform::RGB(0x80, 0x00, 0x80), "purple" },
    { platform::RGB(0xFF, 0x00, 0x00), "red" },
    { platform::RGB(0xBC, 0x8F, 0x8F), "rosybrown" },
    { platform::RGB(0x41, 0x69, 0xE1), "royalblue" },
    { platform::RGB(0x8B, 0x45, 0x13), "saddlebrown" },
    { platform::RGB(0xFA, 0x80, 0x72), "salmon" },
    { platform::RGB(0xF4, 0xA4, 0x60), "sandybrown" },
    { platform::RGB(0x2E, 0x8B, 0x57), "seagreen" },
    { platform::RGB(0xFF, 0xF5, 0xEE), "seashell" },
    { platform::RGB(0xA0, 0x52, 0x2D), "sienna" },
    { platform::RGB(0xC0, 0xC0, 0xC0), "silver" },
    { platform::RGB(0x87, 0xCE, 0xEB), "skyblue" },
    { platform::RGB(0x6A, 0x5A, 0xCD), "slateblue" },
    { platform::RGB(0x70, 0x80, 0x90), "slategray" },
    { platform::RGB(0xFF, 0xFA, 0xFA), "snow" },
    { platform::RGB(0x00, 0xFF, 0x7F), "springgreen" },
    { platform::RGB(0x46, 0x82, 0xB4), "steelblue" },
    { platform::RGB(0xD2, 0xB4, 0x8C), "tan" },
    { platform::RGB(0x00, 0x80, 0x80), "teal" },
    { platform::RGB(0xD8, 0xBF, 0xD8), "thistle" },
    { platform::RGB(0xFF, 0x63, 0x47), "tomato" },
    { platform::RGB(0x40, 0xE0, 0xD0), "turquoise" },
    { platform::RGB(0xEE, 0x82, 0xEE), "violet" },
    { platform::RGB(0xF5, 0xDE, 0xB3), "wheat" },
    { platform::RGB(0xFF, 0xFF, 0xFF), "white" },
    { platform::RGB(0xF5, 0xF5, 0xF5), "whitesmoke" },
    { platform::RGB(0xFF, 0xFF, 0x00), "yellow" },
    { platform::RGB(0x9A, 0xCD, 0x32), "yellowgreen" },
};

// Gives one colour component as a fraction between m1, the lowest level, and m2, the highest, for
// an angle on the colour wheel. The level climbs from m1 to m2 over 0..60, stays at m2 until 180,
// falls back over 180..240 and rests at m1 for the remainder. With m1 = 0 and m2 = 1, hues 30 and
// 210 both give 0.5.
float channel(float m1, float m2, float hue)
{
    // A single turn is enough, because UpdateRgb shifts a hue of 0..360 by at most 120 either way,
    // giving -120..480. Exactly 360 is not wrapped, but it reaches the last return and yields m1,
    // the same as hue 0.
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

} // namespace

// Stores the three numbers as given and converts nothing yet. They are not clamped, so the caller
// has to keep them within their ranges.
CColorHls CColorHls::FromHls(float hue, float lightness, float saturation)
{
    CColorHls c;
    c.m_hue = hue;
    c.m_lightness = lightness;
    c.m_saturation = saturation;
    // A default-constructed colour counts as valid black, so the flag has to be cleared here;
    // otherwise GetRGB would return 0 and the HLS values would never be converted.
    c.m_rgbValid = false;
    c.m_hlsValid = true;
    return c;
}

// Writes m_color and m_rgbValid on the first read, which is why the getters that call it are not
// const.
void CColorHls::UpdateRgb()
{
    if (m_rgbValid)
        return;
    // Without saturation the hue has no influence and the three components equal the lightness:
    // 0.5 becomes int(127.5), so 127 for each.
    if (m_saturation == 0) {
        const int grey = int(m_lightness * 255);
        m_color = platform::RGB(grey, grey, grey);
    } else {
        // m2 is the largest component and m1 the smallest, lying equally far above and below the
        // lightness. The second formula keeps m2 from passing 1 in the upper half: lightness 0.75
        // with saturation 1 gives m2 = 1 and m1 = 0.5, where the first would give 1.5.
        const float m2 = m_lightness <= 0.5f ? m_lightness * (1 + m_saturation)
                                             : m_lightness + m_saturation - m_lightness * m_saturation;
        const float m1 = 2 * m_lightness - m2;
        // Red, green and blue follow the same curve a third of a turn apart, hence the shifts by
        // 120. Hue 30, lightness 0.5 and saturation 1 read the curve at 150, 30 and -90 (wrapped
        // to 270), giving 1, 0.5 and 0, or RGB (255, 127, 0).
        m_color = platform::RGB(int(channel(m1, m2, m_hue + 120) * 255), int(channel(m1, m2, m_hue) * 255),
                                int(channel(m1, m2, m_hue - 120) * 255));
    }
    m_rgbValid = true;
}

std::string CColorHls::ToHexString()
{
    // Six digits and the terminating zero need seven bytes; each component is a byte value, so it
    // never prints more than two digits.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRed(), GetGreen(), GetBlue());
    return text;
}

// Scans from the start, so of two names with the same value the earlier one wins: 00FFFF is found
// as "aqua" and never as "cyan", and FF00FF as "fuchsia" and never as "magenta". The whole value
// is compared, so bits set above the three colour bytes prevent a match.
int FindNamedWebColor(platform::COLORREF color, CColorHls& out)
{
    for (int i = 0; i < kNamedWebColorCount; ++i)
        if (kNamedWebColors[i].value == color) {
            // Written only on a match; when -1 is returned the caller's colour keeps its old
            // value.
            out = CColorHls(color);
            return i;
        }
    return -1;
}

// Uses the same scan and tie rule as FindNamedWebColor, so both return the same index for the same
// value.
int FindNamedColor(platform::COLORREF color, std::string& name)
{
    for (int i = 0; i < kNamedWebColorCount; ++i)
        if (kNamedWebColors[i].value == color) {
            name = kNamedWebColors[i].name;
            return i;
        }
    return -1;
}

// The black returned for a bad index cannot be told from the real "black" entry at index 7. Since
// the searches return -1 for no match, their result can be passed in unchecked.
CColorHls NamedColorAt(int index)
{
    return index >= 0 && index < kNamedWebColorCount ? CColorHls(kNamedWebColors[index].value) : CColorHls();
}

// An empty result marks an index outside the table, as every entry has a name; this tells a bad
// index apart where NamedColorAt gives black.
std::string NamedColorName(int index)
{
    return index >= 0 && index < kNamedWebColorCount ? kNamedWebColors[index].name : "";
}

} // namespace app
