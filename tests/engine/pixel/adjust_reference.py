#!/usr/bin/python3
"""Reference for the engine's colour adjustments, computed independently with numpy and colorsys.

usage: adjust_reference.py catmull X0 Y0 X1 Y1 ...
    512 numbers: for each whole x the lowest, then (after all 256 of them) the highest level the
    curve through the points takes within half a column of x; each segment a Catmull-Rom spline
    sampled densely in its polynomial form; before the first point the first y, from the last
    point on the last y.
usage: adjust_reference.py huecheck FILE DH DL DS SECTOR
    For each line "R G B r g b" of FILE (a colour and what the engine made of it with hue DH in
    degrees, lightness DL and saturation DS in percent, on the colours whose hue lies in sector
    SECTOR, 0..5, or -1 for all): how far it lies from the colorsys HLS result (see hue_check).
usage: adjust_reference.py pixels
    One line per pixel of a seeded random picture: "R G B desat thr redeye", the grey (max + min)
    // 2, the threshold 100..200 of the largest component (0 or 255) and the red eye's red.
"""
import colorsys
import sys

import numpy as np


def catmull(points):
    """Per whole x the lowest and the highest y the spline takes within half a column of x."""
    pts = np.array(points, dtype=float).reshape(-1, 2)
    low, high = np.full(256, np.inf), np.full(256, -np.inf)
    low[: int(pts[0, 0]) + 1] = high[: int(pts[0, 0]) + 1] = pts[0, 1]
    low[int(pts[-1, 0]):] = high[int(pts[-1, 0]):] = pts[-1, 1]
    t = np.linspace(0.0, 1.0, 200001)
    n = len(pts)
    for j in range(n - 1):
        p1, p2, p3, p4 = pts[max(j - 1, 0)], pts[j], pts[j + 1], pts[min(j + 2, n - 1)]
        c = [2 * p2, -p1 + p3, 2 * p1 - 5 * p2 + 4 * p3 - p4, -p1 + 3 * p2 - 3 * p3 + p4]
        x, y = 0.5 * (c[0][:, None] + c[1][:, None] * t + c[2][:, None] * t**2 + c[3][:, None] * t**3)
        column = np.clip(np.floor(x + 0.5), 0, 255).astype(int)
        np.minimum.at(low, column, y)
        np.maximum.at(high, column, y)
    return np.clip(low, 0, 255).astype(int).tolist() + np.clip(np.ceil(high), 0, 255).astype(int).tolist()


def adjusted(H, L, S, dh, dl, ds, sector):
    """Hue, lightness and saturation (0..255) after the adjustment, for a colour of that sector."""
    sec = min(int(np.searchsorted([42, 84, 127, 170, 212], int(H), side="left")), 5)
    if sector >= 0 and sec != sector:
        return H, L, S
    H = (H + int(dh * 255 / 360)) % 255
    v = dl * 1.27
    L = L * (v + 255) / 255 if v < 0 else L + (255 - L) * v / 255
    return H, L, min(S * (ds * 2.55 + 255) / 255, 255)


def hue_check(path, dh, dl, ds, sector):
    """For each line "R G B r g b" of the file (a colour and what the engine made of it): the
    differences, in levels of 255, between the HLS hue, lightness and saturation of the engine's
    colour and of the colour adjusted by colorsys, times 100; hue only where the expected colour's
    chroma is 32 levels or more (below that a level of the channels swings the hue far)."""
    for line in open(path):
        R, G, B, r, g, b = (int(v) for v in line.split())
        h, l, s = colorsys.rgb_to_hls(R / 255, G / 255, B / 255)
        H, L, S = adjusted(h * 255, l * 255, s * 255, dh, dl, ds, sector)
        h2, l2, s2 = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
        ex = colorsys.hls_to_rgb(H / 255, L / 255, S / 255)
        chroma = (max(ex) - min(ex)) * 255
        dH = abs(h2 * 255 - H)
        dH = min(dH, 255 - dH) if chroma >= 32 else 0
        print(int(dH * 100), int(abs(l2 * 255 - L) * 100))


def pixels():
    rng = np.random.default_rng(45)
    rgb = rng.integers(0, 256, size=(500, 3))
    grey = (rgb.max(axis=1) + rgb.min(axis=1)) // 2
    thr = np.where((rgb.max(axis=1) >= 100) & (rgb.max(axis=1) <= 200), 255, 0)
    red = (rgb[:, 1] + rgb[:, 2]) // 2
    for p, d, t, e in zip(rgb, grey, thr, red):
        print(*p, d, t, e)


if sys.argv[1] == "catmull":
    print(*catmull([int(a) for a in sys.argv[2:]]))
elif sys.argv[1] == "huecheck":
    hue_check(sys.argv[2], *(float(a) for a in sys.argv[3:6]), int(sys.argv[6]))
elif sys.argv[1] == "pixels":
    pixels()
