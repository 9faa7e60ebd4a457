#!/usr/bin/env python3
"""Reference resampling for the engine core tests, written from the formulas alone.

weights KERNEL SRC DST          -> one line per target: index:weight pairs
image KERNEL W H NW NH HEXRGB   -> the resampled 24-bit image, rows from the top, as hex
serve                           -> requests as above read from standard input, one a line
"""
import math
import sys

PI = 3.141592


def triangle(x):
    x = abs(x)
    return 1.0 - x if x < 1.0 else 0.0


def sinc(x):
    if x == 0.0:
        return 1.0
    x *= PI
    return math.sin(x) / x


def lanczos3(x):
    if abs(x) >= 3.0:
        return 0.0
    return sinc(x) * sinc(x * 0.3333333333333333)


KERNELS = {"triangle": (triangle, 1.0), "lanczos3": (lanczos3, 3.0)}


def contributions(src, dst, kernel, support):
    scale = dst / src
    width = support if scale >= 1.0 else support / scale
    lists = []
    for i in range(dst):
        centre = i / scale
        left = math.ceil(centre - width)
        right = math.floor(centre + width)
        items = []
        for j in range(left, right + 1):
            w = kernel(centre - j) if scale >= 1.0 else kernel((centre - j) * scale) * scale
            if j < 0:
                k = -j
            elif j >= src:
                k = 2 * src - j - 1
            else:
                k = j
            k = min(max(k, 0), src - 1)  # a tiny source mirrors past its far edge
            items.append((k, w))
        lists.append(items)
    return lists


def clamp_byte(v):
    return int(min(max(v, 0.0), 255.0))


def resample(pixels, w, h, nw, nh, kernel, support):
    across = contributions(w, nw, kernel, support)
    middle = [[None] * nw for _ in range(h)]
    for y in range(h):
        for i in range(nw):
            sums = [0.0, 0.0, 0.0]
            for k, weight in across[i]:
                for c in range(3):
                    sums[c] += weight * pixels[y][k][c]
            middle[y][i] = [clamp_byte(s) for s in sums]
    down = contributions(h, nh, kernel, support)
    out = [[None] * nw for _ in range(nh)]
    for t in range(nh):
        for x in range(nw):
            sums = [0.0, 0.0, 0.0]
            for k, weight in down[t]:
                for c in range(3):
                    sums[c] += weight * middle[k][x][c]
            out[t][x] = [clamp_byte(s) for s in sums]
    return out


def answer(args):
    """The reference's answer to one request, as text lines."""
    if args[0] == "weights":
        kernel, support = KERNELS[args[1]]
        return [" ".join("%d:%r" % (k, w) for k, w in items)
                for items in contributions(int(args[2]), int(args[3]), kernel, support)]
    kernel, support = KERNELS[args[1]]
    w, h, nw, nh = (int(v) for v in args[2:6])
    data = bytes.fromhex(args[6])
    pixels = [[list(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]
    out = resample(pixels, w, h, nw, nh, kernel, support)
    return ["".join("%02x%02x%02x" % tuple(p) for row in out for p in row)]


def main():
    if sys.argv[1:] != ["serve"]:
        print("\n".join(answer(sys.argv[1:])))
        return
    # One request a line, each answer closed by a line "--end--": the tests start Python once.
    for line in sys.stdin:
        print("\n".join(answer(line.split())))
        print("--end--", flush=True)


main()
