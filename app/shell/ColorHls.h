// A colour held as RGB with an HLS side, and the table of the 140 named web colours.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace app {

class CColorHls {
public:
    explicit CColorHls(platform::COLORREF color = 0)
        : m_color(color & 0xFFFFFF)
    {
    }
    // A colour given by its HLS side: hue in degrees 0..360, saturation and lightness 0..1.
    static CColorHls FromHls(float hue, float lightness, float saturation);

    platform::COLORREF GetRGB()
    {
        UpdateRgb();
        return m_color;
    }
    int GetRed() { return platform::GetRValue(GetRGB()); }
    int GetGreen() { return platform::GetGValue(GetRGB()); }
    int GetBlue() { return platform::GetBValue(GetRGB()); }
    // Computes the RGB side from the HLS side when it is not current.
    void UpdateRgb();
    // Six upper-case hexadecimal digits, red first, no "#".
    std::string ToHexString();

private:
    platform::COLORREF m_color = 0;
    float m_hue = 0, m_saturation = 0, m_lightness = 0;
    bool m_rgbValid = true;
    bool m_hlsValid = false;
};

constexpr int kNamedWebColorCount = 140;

// Index of the first named colour with exactly that value (stored in `out`), or -1.
int FindNamedWebColor(platform::COLORREF color, CColorHls& out);
// Index of the first named colour with exactly that value (its name stored in `name`), or -1
// with the name untouched.
int FindNamedColor(platform::COLORREF color, std::string& name);
// The entry at index 0..139; black and an empty name outside.
CColorHls NamedColorAt(int index);
std::string NamedColorName(int index);

} // namespace app
