#!/usr/bin/env python3
"""Reference tables of the dodge and burn tool, computed with numpy.

Arguments: type (0 dodge, 1 burn), mode (0 highlights, 1 midtones, 2 shadows), exposure percent.
Prints the 256 bytes of the colour table on one line. The input values are single-precision
j / 255 and the exposure a single-precision fraction, as the engine keeps them; each result is
truncated after adding 0.5 and held to 0..255.
"""
import sys

import numpy as np

kind, mode, exposure = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
v = (np.arange(256, dtype=np.float32) / np.float32(255)).astype(np.float64)
e = float(np.float32(min(max(exposure, 0.0), 100.0) / 100.0))
if kind == 1:
    e = -e
third = 0.333333
if mode == 0:
    out = v * (1 + e * third)
elif mode == 1:
    out = v ** (1 - e * third) if e < 0 else v ** (1 / (1 + e))
elif e >= 0:
    f = e * third
    out = f + v - f * v
else:
    f = -e * third
    out = np.where(v < f, 0.0, (v - f) / (1 - f))
table = np.clip(np.trunc(out * 255.0 + 0.5), 0, 255).astype(int)
print(" ".join(str(x) for x in table))
