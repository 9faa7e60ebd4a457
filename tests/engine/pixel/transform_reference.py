#!/usr/bin/python3
"""Reference for the projective resampler, computed independently with numpy.

The picture: colour byte c (stored blue, green, red) of pixel x, y is (7x + 13y + 50c) mod 256 and its
alpha is (37x + 11y) mod 256.

usage: transform_reference.py resample MODE W H X Y M00 M01 M02 M10 M11 M12 M20 M21 M22 B G R
    The picture placed at X, Y on the canvas, mapped by the matrix (source to result) with MODE 0 nearest,
    1 linear, 2 cubic, outside pixels of colour B G R and alpha 0. Pixel centres are mapped; the
    interpolations weigh colour by coverage. First line "x y width height" of the result, then one
    line "b g r a" per pixel, row by row.
usage: transform_reference.py turn K FLIP W H
    The picture turned K quarter turns clockwise (numpy rot90), then flipped left to right when FLIP
    is 1, up and down when it is 2: first line "width height", then "b g r a" per pixel.
"""
import math
import sys

import numpy as np


def picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    rgba = np.zeros((h, w, 4), dtype=np.float64)
    for c in range(3):
        rgba[:, :, c] = (7 * x + 13 * y + 50 * c) % 256
    rgba[:, :, 3] = (37 * x + 11 * y) % 256
    return rgba


def inverse(m):
    """Adjugate over determinant."""
    det = np.linalg.det(m)
    adj = np.zeros((3, 3))
    for i in range(3):
        for j in range(3):
            minor = np.delete(np.delete(m, i, axis=0), j, axis=1)
            adj[j, i] = (-1) ** (i + j) * (minor[0, 0] * minor[1, 1] - minor[0, 1] * minor[1, 0])
    return adj / det


def bounds(m, x1, y1, x2, y2):
    pts = np.array([[x1, y1, 1], [x2, y1, 1], [x1, y2, 1], [x2, y2, 1]], dtype=np.float64).T
    mapped = m @ pts
    xs, ys = mapped[0] / mapped[2], mapped[1] / mapped[2]

    def snap(v):
        r = np.round(v)
        return np.where(np.abs(v - r) < 1e-6, r, v)

    xs, ys = snap(xs), snap(ys)
    return int(math.floor(xs.min())), int(math.floor(ys.min())), int(math.ceil(xs.max())), int(math.ceil(ys.max()))


def catmull(t, p0, p1, p2, p3):
    return ((((-p0 + 3 * p1 - 3 * p2 + p3) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3)) * t + (p2 - p0)) * t + 2 * p1) / 2


def resample(mode, w, h, ox, oy, m, fill):
    src = picture(w, h)
    fill_px = np.array([fill[0], fill[1], fill[2], 0.0])
    tx1, ty1, tx2, ty2 = bounds(m, ox, oy, ox + w, oy + h)
    inv = inverse(m)
    rw, rh = tx2 - tx1, ty2 - ty1
    out = np.zeros((rh, rw, 4))
    for row in range(rh):
        y = ty1 + row + 0.5
        x0 = tx1 + 0.5
        # The resampler steps along the row by the inverse's first column; so does this.
        steps = lambda start, step: np.cumsum(np.concatenate([[start], np.full(rw - 1, step)]))
        sx = steps(inv[0, 0] * x0 + inv[0, 1] * y + inv[0, 2], inv[0, 0])
        sy = steps(inv[1, 0] * x0 + inv[1, 1] * y + inv[1, 2], inv[1, 0])
        sw = steps(inv[2, 0] * x0 + inv[2, 1] * y + inv[2, 2], inv[2, 0])
        assert np.all(sw != 0)
        px = np.where(sw == 1, sx, sx / sw) - ox
        py = np.where(sw == 1, sy, sy / sw) - oy
        if mode == 0:
            ix, iy = np.floor(px).astype(int), np.floor(py).astype(int)
            inside = (ix >= 0) & (ix < w) & (iy >= 0) & (iy < h)
            vals = np.tile(fill_px, (rw, 1))
            vals[inside] = src[iy[inside], ix[inside]]
            out[row] = vals
            continue
        qx, qy = px - 0.5, py - 0.5
        ix, iy = np.floor(qx).astype(int), np.floor(qy).astype(int)
        dx, dy = qx - ix, qy - iy
        reach = 1 if mode == 1 else 2

        def fetch(i, j):
            ok = (i >= 0) & (i < w) & (j >= 0) & (j < h)
            v = np.tile(fill_px, (rw, 1))
            v[ok] = src[j[ok], i[ok]]
            return v

        if mode == 1:
            used = (ix + 1 >= 0) & (ix < w) & (iy + 1 >= 0) & (iy < h)
            p00, p10, p01, p11 = fetch(ix, iy), fetch(ix + 1, iy), fetch(ix, iy + 1), fetch(ix + 1, iy + 1)

            def lerp(f):
                return (1 - dy) * (f(p00) + dx * (f(p10) - f(p00))) + dy * (f(p01) + dx * (f(p11) - f(p01)))

            a = lerp(lambda p: p[:, 3])
            colours = [lerp(lambda p, c=c: p[:, 3] * p[:, c]) for c in range(3)]
        else:
            used = (ix + 2 >= 0) & (ix - 1 < w) & (iy + 2 >= 0) & (iy - 1 < h)
            block = [[fetch(ix - 1 + i, iy - 1 + j) for i in range(4)] for j in range(4)]

            def spline(f):
                rows = [catmull(dx, *[f(block[j][i]) for i in range(4)]) for j in range(4)]
                return catmull(dy, *rows)

            a = spline(lambda p: p[:, 3])
            colours = [spline(lambda p, c=c: p[:, 3] * p[:, c]) for c in range(3)]
        with np.errstate(divide="ignore"):
            rec = np.where(a <= 0, 0.0, 1.0 / np.where(a <= 0, 1.0, a))
        cov = np.where(a <= 0, 0, np.where(a >= 255, 255, np.floor(a + 0.5)))
        vals = np.zeros((rw, 4))
        for c in range(3):
            vals[:, c] = np.clip(np.floor(rec * colours[c] + 0.5), 0, 255)
        vals[:, 3] = cov
        vals[~used] = fill_px
        out[row] = vals
    print(tx1, ty1, rw, rh)
    for px in out.reshape(-1, 4).astype(int):
        print(*px)


def turn(k, flip, w, h):
    img = np.rot90(picture(w, h), -k)  # numpy turns counter-clockwise for positive k
    if flip == 1:
        img = np.flip(img, axis=1)
    elif flip == 2:
        img = np.flip(img, axis=0)
    print(img.shape[1], img.shape[0])
    for px in img.reshape(-1, 4).astype(int):
        print(*px)


def main(args):
    if args[0] == "resample":
        mode, w, h, x, y = (int(v) for v in args[1:6])
        m = np.array([float(v) for v in args[6:15]]).reshape(3, 3)
        fill = [int(v) for v in args[15:18]]
        resample(mode, w, h, x, y, m, fill)
    elif args[0] == "turn":
        turn(*(int(v) for v in args[1:5]))


if __name__ == "__main__":
    main(sys.argv[1:])
