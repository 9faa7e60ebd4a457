#!/usr/bin/env python3
"""An independent model of the effect dialogs' geometry, read by the dialog tests.

Each input line is a command and its numbers; each output line the model's answer.
  crop L T R B FW FH IW IH    -> the preview crop rectangle
  dest L T R B W H            -> where a W x H preview lands in the frame rectangle
"""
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


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    nums = [float(w) for w in words[1:]]
    if words[0] == 'crop':
        print(*crop(*[int(n) for n in nums]))
    elif words[0] == 'dest':
        print(*dest(*[int(n) for n in nums]))
