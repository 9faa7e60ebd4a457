#!/usr/bin/env python3
"""Distances between two binary masks, for the round-trip tests of selection paths.

Usage: mask_distance.py original.pgm result.pgm
Prints three numbers: how many pixels differ, the largest distance from a pixel selected only
in the original to the nearest pixel of the result, and the same from the result to the
original (Euclidean, between pixel centres; 0 when nothing differs, -1 when the other mask is
empty). A pixel is selected above 127.
"""
import sys

import numpy as np


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P5" and int(fields[3]) == 255
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data[pos + 1:pos + 1 + width * height], dtype=np.uint8)
    return pixels.reshape(height, width) > 127


def farthest(only, other):
    """The distance transform of `other`, read at the pixels of `only`: its largest value."""
    points = np.argwhere(only)
    if len(points) == 0:
        return 0.0
    targets = np.argwhere(other)
    if len(targets) == 0:
        return -1.0
    best = 0.0
    for chunk in np.array_split(points, max(1, len(points) // 256)):
        d = np.sqrt(((chunk[:, None, :] - targets[None, :, :]) ** 2).sum(axis=2)).min(axis=1)
        best = max(best, float(d.max()))
    return best


def main():
    a = read_pgm(sys.argv[1])
    b = read_pgm(sys.argv[2])
    differ = int((a != b).sum())
    print(differ, "%.4f" % farthest(a & ~b, b), "%.4f" % farthest(b & ~a, a))


if __name__ == "__main__":
    main()
