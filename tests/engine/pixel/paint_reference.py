#!/usr/bin/python3
"""Reference for the engine's brush tools, computed independently with numpy.

usage: paint_reference.py line X0 Y0 X1 Y1 STEP
    The pixels "x y" that a one-pixel brush covers when it lays a dab at the first point and then
    one every STEP pixels along the segment up to the last point (each dab covers the pixel that
    holds it), in row-major order.
usage: paint_reference.py gradient KIND X Y W H
    The pixels "r g b" of the W x H slice at (X, Y) of the test gradient KIND (0 or 1), row by row;
    KIND 0 has red 7x, green 11y, blue 3x + 5y, KIND 1 red 255 - 5x, green 9y, blue 2x + 3y, each
    modulo 256.
"""
import sys

import numpy as np


def line(x0, y0, x1, y1, step):
    length = np.hypot(x1 - x0, y1 - y0)
    k = np.arange(0, int(np.floor(length / step + 1e-5)) + 1)
    t = k * step / length
    xs = np.trunc(x0 + (x1 - x0) * t).astype(int)
    ys = np.trunc(y0 + (y1 - y0) * t).astype(int)
    for y, x in sorted(set(zip(ys.tolist(), xs.tolist()))):
        print(x, y)


def gradient(kind, x, y, w, h):
    yy, xx = np.mgrid[0:256, 0:256]
    if kind == 0:
        rgb = np.stack([7 * xx, 11 * yy, 3 * xx + 5 * yy], axis=-1) % 256
    else:
        rgb = np.stack([255 - 5 * xx, 9 * yy, 2 * xx + 3 * yy], axis=-1) % 256
    for row in rgb[y:y + h, x:x + w]:
        for r, g, b in row:
            print(r, g, b)


def main():
    if sys.argv[1] == "line":
        line(*map(float, sys.argv[2:7]))
    elif sys.argv[1] == "gradient":
        gradient(*map(int, sys.argv[2:7]))


if __name__ == "__main__":
    main()
