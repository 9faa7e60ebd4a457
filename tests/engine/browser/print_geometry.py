#!/usr/bin/env python3
"""Expected values of the print page geometry, worked out on their own for printing_test.cpp.

Run it and paste its lines into the tables there when a case is added."""
import math


def trunc(x):
    return int(math.trunc(x))


def fit(r, w, h):
    l, t, rr, b = r
    rw, rh = rr - l, b - t
    if w <= 0 or h <= 0 or rw <= 0 or rh <= 0:
        return r
    a, box = w / h, rw / rh
    if a > box:
        nh = trunc(rw * h / w)
        top = t + (rh - nh) // 2
        return (l, top, rr, top + nh)
    if a < box:
        nw = trunc(rh * w / h)
        left = l + (rw - nw) // 2
        return (left, t, left + nw, b)
    return r


def place(pw, ph, ox, oy, dx, dy, layout, w, h, xs, ys, top, bottom, left, right, t):
    W, H = pw - 2 * ox, ph - 2 * oy
    if layout == 1:
        return fit((0, t, W, H), w, h)
    if layout == 3:
        return (0, t, trunc(w * xs), t + trunc(h * ys))
    if layout == 4:
        r = (max(0, trunc(dx * left) - ox), max(0, t + trunc(dy * top) - oy),
             trunc(pw - dx * right - ox), trunc(ph - dy * bottom - oy))
        return fit(r, w, h)
    return (0, t, W, H)


def source(dest, clip, dw, dh):
    v = (max(dest[0], clip[0]), max(dest[1], clip[1]), min(dest[2], clip[2]), min(dest[3], clip[3]))
    if v[2] <= v[0] or v[3] <= v[1]:
        return None
    sx = (dest[2] - dest[0]) / dw
    sy = (dest[3] - dest[1]) / dh
    x = trunc((v[0] - dest[0]) / sx + 0.5)
    top = trunc((v[1] - dest[1]) / sy + 0.5)
    bottom = trunc((v[3] - v[1]) / sy + top + 0.5)
    width = trunc((v[2] - v[0]) / sx + x + 0.5) - x
    return v, x, top, width, bottom


page = (4800, 6600, 0, 0, 600, 600)
offset_page = (5100, 6600, 150, 100, 600, 600)
for printer in (page, offset_page):
    for layout, xs, ys, margins, t in ((1, 1, 1, (0, 0, 0, 0), 600), (2, 1, 1, (0, 0, 0, 0), 600),
                                       (3, 1.5, 1.5, (0, 0, 0, 0), 0), (3, 0.5, 0.5, (0, 0, 0, 0), 600),
                                       (4, 1, 1, (0, 0, 0, 0), 0), (4, 1, 1, (1, 0.5, 0.75, 0.25), 600)):
        for w, h in ((1000, 500), (300, 900)):
            print(printer, layout, xs, ys, margins, t, (w, h), place(*printer, layout, w, h, xs, ys, *margins, t))
for r, w, h in (((0, 600, 4800, 6600), 1000, 500), ((10, 20, 110, 220), 3, 1), ((10, 20, 110, 220), 1, 3),
                ((0, 0, 640, 480), 4, 3), ((5, 5, 6, 1000), 7, 3)):
    print('fit', r, w, h, fit(r, w, h))
for dest, clip, dw, dh in (((0, 2400, 4800, 4800), (0, 2400, 4800, 4800), 1000, 500),
                           ((100, 100, 400, 250), (0, 0, 250, 1000), 200, 100),
                           ((100, 100, 400, 250), (150, 130, 1000, 200), 200, 100),
                           ((0, 0, 7, 5), (1, 1, 6, 4), 3, 3),
                           ((0, 0, 100, 100), (100, 0, 200, 100), 10, 10)):
    print('source', dest, clip, dw, dh, source(dest, clip, dw, dh))
