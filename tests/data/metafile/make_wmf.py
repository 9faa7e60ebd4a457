#!/usr/bin/env python3
"""Writes small Windows metafiles from the record layouts of the WMF format, with no drawing
library involved: a red rectangle (or, with "ellipse", a red ellipse) on a blue ground, 100 x 50
logical units, with the placeable header (96 units to the inch, so 100 x 50 pixels at 96 dots per
inch) or, with "plain", without it."""
import struct
import sys


def record(function, payload):
    # Size in 16-bit words, the size and function fields included.
    return struct.pack("<IH", (6 + len(payload)) // 2, function) + payload


def rectangle_records(ellipse=False):
    body = b""
    body += record(0x020B, struct.pack("<hh", 0, 0))  # META_SETWINDOWORG: y, x
    body += record(0x020C, struct.pack("<hh", 50, 100))  # META_SETWINDOWEXT: height, width
    # META_CREATEBRUSHINDIRECT: style BS_SOLID, COLORREF 0x00BBGGRR, hatch.
    body += record(0x02FC, struct.pack("<HIH", 0, 0x00FF0000, 0))  # object 0: blue
    # META_CREATEPENINDIRECT: style PS_NULL (5), width, colour: no outline.
    body += record(0x02FA, struct.pack("<HhhI", 5, 0, 0, 0))  # object 1
    body += record(0x012D, struct.pack("<H", 0))  # META_SELECTOBJECT
    body += record(0x012D, struct.pack("<H", 1))
    body += record(0x041B, struct.pack("<hhhh", 50, 100, 0, 0))  # META_RECTANGLE: bottom, right, top, left
    body += record(0x02FC, struct.pack("<HIH", 0, 0x000000FF, 0))  # object 2: red
    body += record(0x012D, struct.pack("<H", 2))
    if ellipse:
        body += record(0x0418, struct.pack("<hhhh", 40, 80, 10, 20))  # META_ELLIPSE: bottom, right, top, left
    else:
        body += record(0x041B, struct.pack("<hhhh", 38, 75, 12, 25))
    body += record(0x0000, b"")  # META_EOF
    return body, 3, 7  # records, objects, largest record in words


def metafile(placeable, ellipse=False):
    body, objects, largest = rectangle_records(ellipse)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, objects, largest, 0)
    data = header + body
    if placeable:
        words = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 50, 96, 0)
        checksum = 0
        for (word,) in struct.iter_unpack("<H", words):
            checksum ^= word
        data = words + struct.pack("<H", checksum) + data
    return data


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(metafile("plain" not in sys.argv[2:], "ellipse" in sys.argv[2:]))
