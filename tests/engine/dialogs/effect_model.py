#!/usr/bin/env python3
"""An independent model of the effect dialogs' geometry, read by the dialog tests.

Each input line is a command and its numbers; each output line the model's answer.
  crop L T R B FW FH IW IH    -> the preview crop rectangle
  dest L T R B W H            -> where a W x H preview lands in the frame rectangle
  lightrect PW PH W H         -> the lit image's rectangle in the Lighting preview: ox oy pw ph
  project OX OY PW PH VX VY VZ PX PY PZ     -> screen x y of the point
  unproject OX OY PW PH X Y VX VY VZ PX PY PZ -> the point's new x y
  handle PW PH W H TYPE LX LY LZ -> the light handle's preview x y (viewpoint 0.5 0.5 0.25)
"""
import math
import sys


def trunc_half(n):
    # halves truncated toward zero, as integer division in the dialogs
    return int(n / 2)


def crop(l, t, r, b, fw, fh, iw, ih):
    cx = l + trunc_half(r - l)
    cy = t + trunc_half(b - t)
    left, top = cx - trunc_half(fw), cy - trunc_half(fh)
    right, bottom = cx + trunc_half(fw), cy + trunc_half(fh)
    return max(left, 0), max(top, 0), min(right, iw), min(bottom, ih)


def dest(l, t, r, b, w, h):
    fw, fh = r - l, b - t
    if w < fw:
        l += trunc_half(fw - w)
        r = l + w
    if h < fh:
        t += trunc_half(fh - h)
        b = t + h
    return l, t, r, b


def round_half_up(v):
    return math.floor(v + 0.5)


def lightrect(pw_, ph_, w, h):
    if w >= h:
        pw = pw_ - 40.0
        ph = pw / w * h
    else:
        ph = ph_ - 40.0
        pw = ph / h * w
    ox, oy = (pw_ - pw) / 2, (ph_ - ph) / 2
    return round_half_up(ox), round_half_up(oy), round_half_up(pw), round_half_up(ph)


def project(ox, oy, pw, ph, vx, vy, vz, px, py, pz):
    dx, dy, dz = px - vx, py - vy, pz - vz
    if dz == 0:
        return ox + pw * px, oy + ph * py
    t = -vz / dz
    return (t * dx + vx) * pw + ox, (t * dy + vy) * ph + oy


def unproject(ox, oy, pw, ph, x, y, vx, vy, vz, px, py, pz):
    h, v = (x - ox) / pw, (y - oy) / ph
    if vx != 0 and vz != 0:
        m = (pz - vz) / vz
        if m != 0:
            return vx + m * (vx - h), vy + m * (vy - v)
    return h, v


def handle(pw_, ph_, w, h, kind, lx, ly, lz):
    ox, oy, pw, ph = lightrect(pw_, ph_, w, h)
    vx, vy, vz = 0.5, 0.5, -0.25  # seen from the far side of the plane
    if kind == 0:
        x, y = project(ox, oy, pw, ph, vx, vy, vz, lx, ly, lz)
        return round_half_up(x), round_half_up(y)
    cx, cy = project(ox, oy, pw, ph, vx, vy, vz, 0.5, 0.5, 0.0)
    q = ph_ // 4
    return int(cx + q * lx), int(cy + q * ly)


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    nums = [float(w) for w in words[1:]]
    if words[0] == 'crop':
        print(*crop(*[int(n) for n in nums]))
    elif words[0] == 'dest':
        print(*dest(*[int(n) for n in nums]))
    elif words[0] == 'lightrect':
        print(*lightrect(*nums))
    elif words[0] == 'project':
        print('%.12f %.12f' % project(*nums))
    elif words[0] == 'unproject':
        print('%.12f %.12f' % unproject(*nums))
    elif words[0] == 'handle':
        print(*handle(*nums[:4], int(nums[4]), *nums[5:]))
