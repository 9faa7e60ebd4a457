#!/usr/bin/env python3
"""Reference gradients of the blend tool, computed with numpy (and colorsys for the HSV mode).

Arguments: type repeat offset sx sy ex ey width height foreground background mode, the colours
as 0xRRGGBB. Prints one line a row: blue, green, red and alpha bytes of each pixel, as the fill
of a 24-bit region gives them. Types: 0 linear, 1 bi-linear, 2 radial, 3 square, 4 conical
symmetric, 5 conical asymmetric, 9 spiral clockwise, 10 spiral anticlockwise. Repeats: 0 none,
1 sawtooth, 2 triangular. Modes: 0 RGB, 1 HSV, 2 foreground to transparent.
"""
import colorsys
import math
import sys

import numpy as np

a = sys.argv[1:]
kind, repeat, offset = int(a[0]), int(a[1]), float(a[2])
sx, sy, ex, ey = (float(v) for v in a[3:7])
w, h = int(a[7]), int(a[8])
fg, bg, mode = int(a[9], 0), int(a[10], 0), int(a[11])

y, x = np.mgrid[0:h, 0:w].astype(np.float64)
px, py = x - sx, y - sy
dx, dy = ex - sx, ey - sy
dist = max(abs(dx), abs(dy)) if kind == 3 else math.sqrt(dx * dx + dy * dy)
ux, uy = dx / dist, dy / dist
o = offset / 100.0


def ramp(r):
    if o == 1.0:
        return np.where(r >= 1.0, 1.0, 0.0)
    return np.where(r < o, 0.0, (r - o) / (1.0 - o))


with np.errstate(divide="ignore", invalid="ignore"):
    centre = (px == 0) & (py == 0)
    if kind == 0:
        f = ramp((px * ux + py * uy) / dist)
    elif kind == 1:
        r = (px * ux + py * uy) / dist
        f = np.where(r >= 1.0, 1.0, 0.0) if o == 1.0 else ramp(np.abs(r))
    elif kind == 2:
        f = ramp(np.sqrt(px * px + py * py) / dist)
    elif kind == 3:
        f = ramp(np.maximum(np.abs(np.trunc(px)), np.abs(np.trunc(py))) / dist)
    elif kind == 4:
        c = np.clip((px * ux + py * uy) / np.sqrt(px * px + py * py), -1.0, 1.0)
        f = np.where(centre, 0.5, np.clip((np.arccos(c) / math.pi) ** (1 + offset / 10.0), 0, 1))
    elif kind == 5:
        ang = (np.arctan2(px, py) + math.pi) - (math.atan2(ux, uy) + math.pi)
        ang = np.where(ang < 0, ang + 2 * math.pi, ang)
        f = np.where(centre, 0.5, np.clip((ang / (2 * math.pi)) ** (1 + offset / 10.0), 0, 1))
    else:
        a0 = math.atan2(ux, uy) + math.pi
        a1 = np.arctan2(px, py) + math.pi
        ang = a1 - a0 if kind == 9 else a0 - a1
        ang = np.where(ang < 0, ang + 2 * math.pi, ang)
        f = np.where(centre, 0.5, np.fmod(offset + np.sqrt(px * px + py * py) / dist + ang / (2 * math.pi), 1.0))

if repeat == 0:
    f = np.clip(f, 0.0, 1.0)
elif repeat == 1:
    f = np.where(f >= 0, np.fmod(f, 1.0), 1.0 - np.fmod(-f, 1.0))
else:
    m = np.abs(f)
    frac = np.fmod(m, 1.0)
    f = np.where(np.fmod(np.floor(m), 2.0) == 1.0, 1.0 - frac, frac)


def colour(c):
    return [((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0]  # r, g, b


r1, g1, b1 = colour(fg)
r2, g2, b2 = colour(bg)
a1, a2 = 1.0, 1.0
if mode == 1:
    # Hue taken with blue in the place of red, as the engine does.
    b1, g1, r1 = colorsys.rgb_to_hsv(b1, g1, r1)
    b2, g2, r2 = colorsys.rgb_to_hsv(b2, g2, r2)
elif mode == 2:
    r2, g2, b2, a2 = r1, g1, b1, 0.0
R = r1 + f * (r2 - r1)
G = g1 + f * (g2 - g1)
B = b1 + f * (b2 - b1)
A = a1 + f * (a2 - a1)
if mode == 1:
    back = np.vectorize(colorsys.hsv_to_rgb)(B, G, R)
    B, G, R = back


def byte(v):
    return np.clip(np.trunc(255.0 * v), 0, 255).astype(int)


pix = np.stack([byte(B), byte(G), byte(R), byte(A)], axis=-1)
for row in pix:
    print(" ".join(str(v) for v in row.reshape(-1)))
