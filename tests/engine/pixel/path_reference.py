#!/usr/bin/python3
"""Reference for the engine's polygon and curve geometry, computed independently with numpy.

usage: path_reference.py evenodd W H X0 Y0 X1 Y1 ...
    H lines of W numbers: 1 where the pixel's centre (x + 0.5, y + 0.5) lies inside the closed
    polygon by the even-odd rule, else 0.
usage: path_reference.py bezier N X0 Y0 X1 Y1 X2 Y2 X3 Y3
    N + 1 lines "x y": the cubic's Bernstein form at t = i / N, times 1000, rounded.
"""
import sys

import numpy as np


def even_odd(width, height, xs, ys):
    cx, cy = np.meshgrid(np.arange(width) + 0.5, np.arange(height) + 0.5)
    inside = np.zeros((height, width), dtype=bool)
    n = len(xs)
    for i in range(n):
        x1, y1, x2, y2 = xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]
        if y1 == y2:
            continue
        spans = (np.minimum(y1, y2) <= cy) & (cy < np.maximum(y1, y2))
        at = x1 + (cy - y1) * (x2 - x1) / (y2 - y1)
        inside ^= spans & (cx < at)
    return inside.astype(int)


def bernstein(n, p):
    t = np.linspace(0.0, 1.0, n + 1)[:, None]
    p = np.asarray(p, dtype=float).reshape(4, 2)
    curve = ((1 - t) ** 3) * p[0] + 3 * ((1 - t) ** 2) * t * p[1] + 3 * (1 - t) * t * t * p[2] + t ** 3 * p[3]
    return np.rint(curve * 1000).astype(np.int64)


def main():
    if sys.argv[1] == "evenodd":
        width, height = int(sys.argv[2]), int(sys.argv[3])
        values = [float(v) for v in sys.argv[4:]]
        for row in even_odd(width, height, values[0::2], values[1::2]):
            print(" ".join(str(v) for v in row))
    elif sys.argv[1] == "bezier":
        for x, y in bernstein(int(sys.argv[2]), [float(v) for v in sys.argv[3:11]]):
            print(x, y)


main()
