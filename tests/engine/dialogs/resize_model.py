#!/usr/bin/env python3
"""An independent model of the Resize dialog's arithmetic, read by its tests.

Each input line: side constraint typed_unit other_unit present_w present_h res value
  side 0 width, 1 height; constraint 0 none, 1 width, 2 height; units 0 pixels, 1 percent,
  2 inches, 3 cm.
Each output line: accepted typed_px typed_percent other_px other_percent other_inches other_cm
(the other side's values as they stand afterwards).
"""
import sys

import numpy as np

F = np.float32
CM_PER_INCH = 2.54
INCHES_PER_CM = 0.39370078740157477


def clamp_trunc(x):
    if np.isnan(x):
        return 0
    if x >= 2147483647:
        return 2147483647
    if x <= -2147483648:
        return -2147483648
    return int(x)


def measure(px, res):
    return px, px / res, px * CM_PER_INCH / res


def from_inches(inches, res):
    return clamp_trunc(res * inches), inches, inches * CM_PER_INCH


def from_cm(cm, res):
    return clamp_trunc(res * cm * INCHES_PER_CM), cm * INCHES_PER_CM, cm


def answer(side, constraint, unit, other_unit, pw, ph, res, v):
    if constraint == (2 if side == 0 else 1) or v == 0.0:
        return None
    present_typed = measure(pw if side == 0 else ph, res)
    present_other = measure(ph if side == 0 else pw, res)
    if unit == 1:
        typed_px = clamp_trunc(present_typed[0] * v * 0.01)
        p = F(v)
    elif unit == 2:
        typed_px = from_inches(v, res)[0]
        p = F(F(v) * F(100)) / F(present_typed[1])
    elif unit == 3:
        typed_px = from_cm(v, res)[0]
        p = F(F(v) * F(100)) / F(present_typed[2])
    else:
        typed_px = clamp_trunc(v)
        p = F(F(v) * F(100)) / F(present_typed[0])
    other = (present_other[0], 100.0, present_other[1], present_other[2])
    if constraint != 0:
        pd = float(p)
        if other_unit == 1:
            px = clamp_trunc(float(F(F(present_other[0]) * p)) * 0.01)
            other = (px, pd, pd * present_other[1] * 0.01, pd * present_other[2] * 0.01)
        elif other_unit == 2:
            px, inches, cm = from_inches(pd * present_other[1] * 0.01, res)
            other = (px, pd, inches, cm)
        elif other_unit == 3:
            px, inches, cm = from_cm(pd * present_other[2] * 0.01, res)
            other = (px, pd, inches, cm)
        else:
            px = clamp_trunc(float(F(F(F(present_other[0]) * p) * F(0.01))) + 0.5)
            _, inches, cm = measure(px, res)
            other = (px, pd, inches, cm)
    return typed_px, float(p), other[0], other[1], other[2], other[3]


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    side, constraint, unit, other_unit, pw, ph, res = (int(f) for f in fields[:7])
    result = answer(side, constraint, unit, other_unit, pw, ph, res, float(fields[7]))
    if result is None:
        print(0)
    else:
        print(1, *("%.17g" % x for x in result))
