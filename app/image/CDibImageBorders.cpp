// Plain picture borders drawn by the program itself: the lined frame and the bevelled edge.
#include "app/image/CDibImage.h"
#include "app/image/DibImageOps.h"
#include "app/image/ProgressCtrl.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// Draws two kinds of edge on 24-bit pictures, row by row from the top. The lined frame is painted
// into a separate, larger picture from precomputed shades and runs, and this object adopts the
// result only after the last row, so an earlier failure leaves it as it was. The bevel instead
// blends the existing border pixels in place and keeps the size. Both return 0 for unsuitable
// dimensions before writing a pixel, and both accept a null progress control.
struct Shade {
    std::uint8_t bgr[3];
};

// The base colour shaded per channel, in unsigned integers.
Shade shadeOf(COLORREF base, unsigned (*shade)(unsigned))
{
    // Blue comes first, matching the byte order of a 24-bit DIB row, so run can copy the three
    // bytes unchanged.
    return Shade { { std::uint8_t(shade(platform::GetBValue(base))), std::uint8_t(shade(platform::GetGValue(base))),
        std::uint8_t(shade(platform::GetRValue(base))) } };
}

// Writes runs of one shade from left to right along a row.
struct RowPainter {
    std::uint8_t* p;
    // Leaves p just behind the run, so successive calls tile the row; a count of 0 writes nothing.
    void run(int count, const Shade& s)
    {
        for (int i = 0; i < count; ++i, p += 3)
            std::memcpy(p, s.bgr, 3);
    }
};

void startProgress(CProgressCtrl* progress, int rows)
{
    if (progress)
        progress->SetRange(0, rows);
}

} // namespace

int CDibImage::DrawLinedBorder(const BorderSpec& spec, COLORREF base, CProgressCtrl* progress, platform::RECT& place)
{
    const int w = m_width, h = m_height, W = spec.newWidth, H = spec.newHeight;
    const int L = spec.leftWidth, T = spec.topWidth, o = spec.outerBevel, n = spec.innerBevel;
    const int right = W - L - w, bottom = H - T - h;
    if (!m_hDib || m_bitCount != 24 || o < 0 || n < 0)
        return 0;
    // Each side must hold both bevels, otherwise a flat band would get a negative width and the
    // row's runs would no longer add up to W.
    if (std::min({ L, T, right, bottom }) < o + n)
        return 0;
    // Flat band widths at the right and bottom. With w 100, L 10, W 125, o 2 and n 3, right is 15
    // and R is 10; a picture row is then 2 + 5 + 3 + 100 + 3 + 10 + 2 = 125 pixels.
    const int R = right - (o + n), B = bottom - (o + n);

    const Shade baseShade = shadeOf(base, [](unsigned v) { return v; });
    // The constants keep results within a byte: 255 stays 255 in both light shades. A channel of
    // 100 becomes 148, 175, 52 and 43 in light1, light2, dark1 and dark2.
    const Shade light1 = shadeOf(base, [](unsigned v) { return (v * 175 + 20400) / 255; });
    const Shade light2 = shadeOf(base, [](unsigned v) { return (v * 130 + 31875) / 255; });
    const Shade dark1 = shadeOf(base, [](unsigned v) { return v * 135 / 255; });
    const Shade dark2 = shadeOf(base, [](unsigned v) { return v * 110 / 255; });

    // Every row below is painted from edge to edge, so the picture needs no fill first.
    CDibImage framed;
    if (!framed.CreateForWriting(W, H, 24, m_hPalette))
        return 0;
    // The frame stays opaque; only the picture's own area receives copied alpha values below.
    if (m_pAlpha && !framed.CreateAlpha(255))
        return 0;
    {
        LockedRows from(*this);
        LockedRows to(framed);
        if (!from || !to)
            return 0;
        startProgress(progress, H);
        int y = 0;
        auto nextRow = [&]() {
            RowPainter row { to.row(y++) };
            if (progress)
                progress->SetPos(y);
            return row;
        };
        const int inner = w + 2 * n;
        // Each row down, the side colours gain one pixel at both ends, which mitres the corners.
        for (int k = 0; k < o; ++k) {
            RowPainter row = nextRow();
            row.run(k, light2);
            row.run(W - 2 * k, light1);
            row.run(k, dark1);
        }
        for (int i = 0; i < T - (o + n); ++i) {
            RowPainter row = nextRow();
            row.run(o, light2);
            row.run(W - 2 * o, baseShade);
            row.run(o, dark1);
        }
        // The inner bevel: mitred corners along the diagonals, sunken (dark top, light bottom).
        auto innerBevelRow = [&](int k, const Shade& middle) {
            RowPainter row = nextRow();
            row.run(o, light2);
            row.run(L - (o + n), baseShade);
            row.run(k, dark1);
            row.run(inner - 2 * k, middle);
            row.run(k, light2);
            row.run(R, baseShade);
            row.run(o, dark1);
        };
        for (int k = 0; k < n; ++k)
            innerBevelRow(k, dark2);
        for (int py = 0; py < h; ++py) {
            // Taken before nextRow advances y, so the alpha values land on the same row as the
            // pixels.
            const int outY = y;
            RowPainter row = nextRow();
            row.run(o, light2);
            row.run(L - (o + n), baseShade);
            row.run(n, dark1);
            std::memcpy(row.p, from.row(py), std::size_t(w) * 3);
            row.p += std::size_t(w) * 3;
            row.run(n, light2);
            row.run(R, baseShade);
            row.run(o, dark1);
            if (m_pAlpha)
                for (int x = 0; x < w; ++x)
                    framed.SetAlphaAt(L + x, outY, GetAlpha(x, py));
        }
        // Counts down so that the mitre mirrors the top one, widest next to the picture.
        for (int k = n - 1; k >= 0; --k)
            innerBevelRow(k, light1);
        for (int i = 0; i < B; ++i) {
            RowPainter row = nextRow();
            row.run(o, light2);
            row.run(W - 2 * o, baseShade);
            row.run(o, dark1);
        }
        for (int k = o - 1; k >= 0; --k) {
            RowPainter row = nextRow();
            row.run(k, light2);
            row.run(W - 2 * k, dark2);
            row.run(k, dark1);
        }
    }
    HGLOBAL dib = framed.Detach();
    // A refused block still belongs to the caller, so it has to be freed here.
    if (!Attach(dib)) {
        platform::GlobalFree(dib);
        return 0;
    }
    if (m_pAlpha)
        TakeAlpha(framed);
    place = platform::RECT { L, T, L + w, T + h };
    return 1;
}

int CDibImage::DrawBevelBorder(int a, int b, int raised, CProgressCtrl* progress)
{
    const int w = m_width, h = m_height;
    if (!m_hDib || m_bitCount != 24 || a < 0 || b < 0 || 2 * a >= w || 2 * b >= h)
        return 0;
    LockedRows rows(*this);
    if (!rows)
        return 0;
    // Raised lights the top and left and darkens the bottom and right; sunken swaps the targets.
    const unsigned lightTarget = raised ? 255 : 0, darkTarget = raised ? 0 : 255;
    // Moves the pixels of columns [from, to) toward the target; the range is kept inside the row.
    auto blend = [w](std::uint8_t* row, int from, int to, unsigned target, bool strong) {
        // Callers may pass bounds outside the row: with a 4 and b 6, e reaches -1 in the last row,
        // and the middle span is cut back to 0 .. w.
        from = std::max(from, 0);
        to = std::min(to, w);
        // Both weight pairs sum to 255, so results stay within a byte. Toward 255, a value of 100
        // becomes 172 when strong and 139 otherwise.
        const unsigned keep = strong ? 135 : 190, add = (strong ? 120 : 65) * target;
        for (std::uint8_t* p = row + 3 * std::size_t(std::max(from, 0)); from < to; ++from)
            for (int c = 0; c < 3; ++c, ++p)
                *p = std::uint8_t((*p * keep + add) / 255);
    };
    startProgress(progress, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = rows.row(y);
        if (y < b) {
            const int i = y;
            blend(row, 0, i, lightTarget, false);
            blend(row, i, w - i, lightTarget, true);
            blend(row, w - i, w, darkTarget, false);
        } else if (y < h - b) {
            blend(row, 0, a, lightTarget, false);
            blend(row, w - a, w, darkTarget, false);
        } else {
            // Starts at the side strip's width a and shrinks by one per row, forming the lower
            // corners' diagonals.
            const int e = a - (y - (h - b));
            blend(row, 0, e, lightTarget, false);
            blend(row, e, w - e, darkTarget, true);
            blend(row, w - e, w, darkTarget, false);
        }
        if (progress)
            progress->SetPos(y + 1);
    }
    return 1;
}

} // namespace app
