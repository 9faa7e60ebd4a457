#!/usr/bin/env python3
"""Writes a main-program layered photo file (marker 11564) with nothing but `struct`, from the
file's layout: the marker, the picture flag, the picture object (class record "CDibImage",
schema 0, then its stored form) and the document fields after it. Beside it goes a PPM of the
same pixels, written from the same formula, as the reference a reader is held against.

    make_layered.py OUT.vka OUT.ppm
"""
import struct
import sys

W, H = 37, 21


def pixel(x, y):
    return ((x * 7 + y * 3) & 255, (x * 2 + y * 11 + 40) & 255, (255 - x * 5 - y * 4) & 255)


def dib24():
    stride = (W * 3 + 3) & ~3
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, stride * H, 2835, 2835, 0, 0)
    rows = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + bytes(stride - len(row))
    return header + bytes(rows)


def string(text):
    b = text.encode()
    assert len(b) < 255
    return struct.pack("<B", len(b)) + b


def layered():
    out = bytearray(struct.pack("<ii", 11564, 1))
    out += struct.pack("<HHH", 0xFFFF, 0, len("CDibImage")) + b"CDibImage"
    dib = dib24()
    out += struct.pack("<I", len(dib)) + dib
    out += struct.pack("<I", 0)  # no palette
    out += struct.pack("<i", 24)  # source depth
    out += struct.pack("<I", 0)  # no alpha plane
    # reserved, attribute, source compression, source bit count, selection, transparent
    # index, reserved, keep alpha
    out += struct.pack("<iiIIiIii", 0, 0, 0, 24, 0, 0xFFFFFFFF, 0, 0)
    # file type, file size, transparency, transparent value, interlace
    out += struct.pack("<iiiii", 201, 0, 0, -1, 0)
    out += string("") + string("") + string("")
    out += struct.pack("<iii", 150, 150, 0)  # resolution and number
    return bytes(out)


def ppm():
    body = bytearray()
    for y in range(H):
        for x in range(W):
            body += bytes(pixel(x, y))
    return b"P6\n%d %d\n255\n" % (W, H) + bytes(body)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(layered())
    with open(sys.argv[2], "wb") as out:
        out.write(ppm())
