#!/usr/bin/python3
"""Reference for the lens flare and the web tile, computed independently with numpy.

usage: flare_reference.py flare W H XS YS
    The test picture (colour byte c of pixel x, y is (7x + 13y + 50c) mod 256, stored blue, green, red)
    after a lens flare centred on XS, YS: one line per pixel, "b g r".
usage: flare_reference.py seams FILE W H
    FILE holds a W x H picture, one line "b g r" per pixel, row by row. Lays it out 2 x 2 and prints
    the largest step between neighbours across the seams, the largest step inside the tile, then the
    mean steps across the seams and inside, in hundredths.
"""
import sys

import numpy as np

F = np.float32

# (radius of the image width, colour red, green, blue, shape)
ELEMENTS = [
    (0.0375, (239, 239, 239), "square"),
    (0.078125, (245, 245, 245), "square"),
    (0.1796875, (255, 38, 43), "square"),
    (0.3359375, (69, 59, 64), "linear"),
    (0.084375, (80, 15, 4), "halo"),
]

# kind, size of the image width, factor along the line through the middle, colour red, green, blue
REFLECTIONS = [
    (1, 0.027, 0.6699, (0, 14, 113)), (1, 0.01, 0.2692, (90, 181, 142)), (1, 0.005, -0.0112, (56, 140, 106)),
    (2, 0.031, 0.649, (9, 29, 19)), (2, 0.015, 0.4696, (24, 14, 0)), (2, 0.037, 0.4087, (24, 14, 0)),
    (2, 0.022, -0.2003, (42, 19, 0)), (2, 0.025, -0.4103, (0, 9, 17)), (2, 0.058, -0.4503, (0, 4, 10)),
    (2, 0.017, -0.5112, (5, 5, 14)), (2, 0.2, -1.496, (9, 4, 0)), (2, 0.5, -1.496, (9, 4, 0)),
    (3, 0.075, 0.4487, (34, 19, 0)), (3, 0.1, 1.0, (14, 26, 0)), (3, 0.039, -1.301, (10, 25, 13)),
    (4, 0.19, 1.309, (9, 0, 17)), (4, 0.195, 1.309, (9, 16, 5)), (4, 0.2, 1.309, (17, 4, 0)),
    (4, 0.038, -1.301, (17, 4, 0)),
]


def strength(shape, size, r):
    size = F(size)
    if shape == "square" or shape == 1:
        p = (size - r) / size
        return np.where(p > 0, p * p, 0)
    if shape == "linear":
        p = (size - r) / size
        return np.where(p > 0, p, 0)
    if shape == "halo" or shape == 4:
        q = np.abs((r - size) / (size * F(0.07 if shape == "halo" else 0.04)))
        return np.where(q < 1, 1 - q, 0)
    if shape == 2:
        p = (size - r) / (size * F(0.15))
        return np.clip(p, 0, 1)
    p = (size - r) / (size * F(0.12))
    return np.where(p > 1, 1 - p * F(0.12), np.where(p > 0, p, 0))


def brighten(img, s, colour):
    # Stored order is blue, green, red.
    for byte, k in enumerate((colour[2], colour[1], colour[0])):
        v = img[:, :, byte]
        raised = v.astype(F) + (F(255) - v.astype(F)) * F(F(k) / F(255)) * s.astype(F)
        img[:, :, byte] = np.where(s > 0, np.trunc(raised), v).astype(np.int64)


def flare(w, h, xs, ys):
    y, x = np.mgrid[0:h, 0:w]
    img = np.stack([(7 * x + 13 * y + 50 * c) % 256 for c in range(3)], axis=-1).astype(np.int64)
    matt = float(w)
    r = np.hypot(x - xs, y - ys).astype(F)
    for radius, colour, shape in ELEMENTS:
        brighten(img, strength(shape, radius * matt, r), colour)
    cx, cy = w // 2, h // 2
    for kind, size, factor, colour in REFLECTIONS:
        rx, ry = int(cx + (cx - xs) * factor), int(cy + (cy - ys) * factor)
        d = np.hypot(x - rx, y - ry).astype(F)
        brighten(img, strength(kind, size * matt, d), colour)
    for row in img.reshape(-1, 3):
        print(*row)


def seams(path, w, h):
    img = np.loadtxt(path, dtype=np.int64).reshape(h, w, 3)
    tiled = np.tile(img, (2, 2, 1))
    across = np.abs(np.diff(tiled, axis=1)).max(axis=2)  # between columns i and i + 1
    down = np.abs(np.diff(tiled, axis=0)).max(axis=2)
    seam = np.concatenate([across[:, w - 1], down[h - 1, :]])
    inner_across = np.abs(np.diff(img, axis=1)).max(axis=2)
    inner_down = np.abs(np.diff(img, axis=0)).max(axis=2)
    inside = np.concatenate([inner_across.ravel(), inner_down.ravel()])
    print(seam.max(), inside.max(), int(round(100 * seam.mean())), int(round(100 * inside.mean())))


if __name__ == "__main__":
    if sys.argv[1] == "flare":
        flare(*map(int, sys.argv[2:6]))
    elif sys.argv[1] == "seams":
        seams(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
