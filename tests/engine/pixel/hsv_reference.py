#!/usr/bin/env python3
"""Reference for the engine's floating-point HSV conversions and the colour field's coordinates.

Prints one case a line:
rgb R G B h s v              RgbToHsv of (R/255, G/255, B/255), by Python's colorsys, h in degrees
hsv h s v r g b R G B T      HsvToRgb by colorsys; R G B = ceil(c * 255 - 0.5); T lists the channels
                             (r, g, b) whose c * 255 - 0.5 lies within 1e-7 of a whole number, where
                             either neighbour is right ("-" for none)
field A R G B x y t C        the colour field on axis A set to RGB(R, G, B): its coordinates and the
                             colour (0xBBGGRR) they read back as

The field's coordinates round up, so a hue a hair above a whole tenth of a degree lands on the next
tenth: they are computed here with the field's own formulas in its order of operations (checked
against colorsys to 1e-9), which IEEE doubles make bit for bit the same as the C++.
"""
import colorsys
import math

STEP = 0.00392156862745098
# (third max, x max, y max) of each axis.
MAXIMA = [(255, 255, 255)] * 3 + [(3599, 1000, 1000), (1000, 3599, 1000), (1000, 3599, 1000)]


def g(x):
    return "%.17g" % x


def field_rgb_to_hsv(r, g_, b):
    mx, mn = max(r, g_, b), min(r, g_, b)
    s = (mx - mn) / mx if mx > 0.0 else 0.0
    h = 0.0
    if s != 0.0:
        d = mx - mn
        if r == mx:
            h = (g_ - b) / d
        elif g_ == mx:
            h = (b - r) / d + 2.0
        else:
            h = (r - g_) / d + 4.0
        h *= 60.0
        if h < 0.0:
            h += 360.0
    return h, s, mx


def field_hsv_to_rgb(h, s, v):
    if not (0.0 <= s <= 1.0 and 0.0 <= v <= 1.0 and 0.0 <= h <= 360.0):
        return None
    if s == 0.0:
        return v, v, v
    if h == 360.0:
        h = 0.0
    sixth = h / 60.0
    i = int(sixth)
    f = sixth - i
    p = v * (1.0 - s)
    q = v * (1.0 - s * f)
    t = v * (1.0 - s * (1.0 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]


def level(c):
    return math.ceil(c * 255.0 - 0.5)


def field_colorref(h, s, v):
    rgb = field_hsv_to_rgb(h, s, v)
    if rgb is None:
        return 0
    r, g_, b = (level(c) for c in rgb)
    return r | g_ << 8 | b << 16


def field_case(axis, R, G, B):
    if axis < 3:
        x, y, t = [(B, G, R), (B, R, G), (R, G, B)][axis]
    else:
        h, s, v = field_rgb_to_hsv(R * STEP, G * STEP, B * STEP)
        # Cross-check of the field's formulas against colorsys.
        ph, ps, pv = colorsys.rgb_to_hsv(R / 255, G / 255, B / 255)
        assert abs(ps - s) < 1e-9 and abs(pv - v) < 1e-9
        assert s == 0.0 or min(abs(ph * 360 - h), 360 - abs(ph * 360 - h)) < 1e-9
        H, S, V = math.ceil(h * 10), math.ceil(s * 1000), math.ceil(v * 1000)
        x, y, t = [(S, V, H), (H, V, S), (H, S, V)][axis - 3]
    tmax, xmax, ymax = MAXIMA[axis]
    if axis == 0:
        c = (t * 255 // 255 & 255) | (y * 255 // 255 & 255) << 8 | (x * 255 // 255 & 255) << 16
    elif axis == 1:
        c = (y * 255 // 255 & 255) | (t * 255 // 255 & 255) << 8 | (x * 255 // 255 & 255) << 16
    elif axis == 2:
        c = (x * 255 // 255 & 255) | (y * 255 // 255 & 255) << 8 | (t * 255 // 255 & 255) << 16
    elif axis == 3:
        c = field_colorref(t * 0.1, x / xmax, y / ymax)
    elif axis == 4:
        c = field_colorref(x * 0.1, t * 0.001, y / ymax)
    else:
        c = field_colorref(x * 0.1, y / ymax, t * 0.001)
    return "field %d %d %d %d %d %d %d %d" % (axis, R, G, B, x, y, t, c)


def main():
    out = []
    grid = range(0, 256, 5)
    colours = [(r, g_, b) for r in grid for g_ in grid for b in grid]
    colours += [(k, k, k) for k in range(256)]
    # Hues either side of red (0 and 360) and of yellow (60).
    colours += [(255, 1, 0), (255, 0, 1), (255, 0, 0), (254, 0, 1), (255, 1, 1), (200, 0, 1),
                (255, 254, 0), (254, 255, 0), (255, 255, 0), (255, 255, 1), (128, 127, 0),
                (127, 128, 0), (1, 0, 0), (0, 0, 1)]
    for R, G, B in colours:
        h, s, v = colorsys.rgb_to_hsv(R / 255, G / 255, B / 255)
        out.append("rgb %d %d %d %s %s %s" % (R, G, B, g(h * 360), g(s), g(v)))

    hsvs = []
    for R, G, B in colours[::7]:
        h, s, v = colorsys.rgb_to_hsv(R / 255, G / 255, B / 255)
        hsvs.append((h * 360, s, v))
    for i in range(49):
        for j in range(9):
            for k in range(9):
                hsvs.append((i * 7.5, j / 8, k / 8))
    for h in (0.0, 1e-9, 0.1, 59.9, 59.999999999, 60.0, 60.000000001, 60.1, 359.9, 359.999999999,
              360.0):
        for s in (0.25, 1.0):
            hsvs.append((h, s, 1.0))
    for h, s, v in hsvs:
        rgb = colorsys.hsv_to_rgb(h / 360, s, v)
        ties = "".join("rgb"[i] for i, c in enumerate(rgb)
                       if abs(c * 255 - 0.5 - round(c * 255 - 0.5)) < 1e-7) or "-"
        out.append("hsv %s %s %s %s %s %s %d %d %d %s" % (
            g(h), g(s), g(v), g(rgb[0]), g(rgb[1]), g(rgb[2]),
            level(rgb[0]), level(rgb[1]), level(rgb[2]), ties))

    coarse = [(r, g_, b) for r in range(0, 256, 51) for g_ in range(0, 256, 51) for b in range(0, 256, 51)]
    for axis in range(6):
        for R, G, B in coarse + colours[-14:] + [(k, k, k) for k in (0, 1, 128, 254, 255)]:
            out.append(field_case(axis, R, G, B))
    print("\n".join(out))


if __name__ == "__main__":
    main()
