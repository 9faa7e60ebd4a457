#!/usr/bin/env python3
"""Writes small enhanced metafiles from the record layouts of the EMF format, with no drawing
library involved: a red rectangle on a blue ground, framed at 100 x 50 logical units."""
import struct
import sys


def record(kind, payload):
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def rectangle_picture():
    body = b""
    # EMR_CREATEBRUSHINDIRECT (39): index, style BS_SOLID, colour, hatch.
    body += record(39, struct.pack("<IIII", 1, 0, 0x00FF0000, 0))  # blue (COLORREF 0x00BBGGRR)
    body += record(37, struct.pack("<I", 1))  # EMR_SELECTOBJECT
    # EMR_SELECTOBJECT of the stock NULL_PEN (0x80000008) so no outline is drawn.
    body += record(37, struct.pack("<I", 0x80000008))
    body += record(43, struct.pack("<iiii", 0, 0, 100, 50))  # EMR_RECTANGLE: the ground
    body += record(39, struct.pack("<IIII", 2, 0, 0x000000FF, 0))  # red
    body += record(37, struct.pack("<I", 2))
    body += record(43, struct.pack("<iiii", 25, 12, 75, 38))
    body += record(14, struct.pack("<III", 0, 0, 16))  # EMR_EOF: no palette
    count = 1 + 8  # header and the eight records above
    header_size = 108
    size = header_size + len(body)
    header = struct.pack(
        "<II4i4iIIIIHHIII2i2i",
        1, header_size,
        0, 0, 99, 49,  # bounds in device units
        0, 0, 2646, 1323,  # frame in 0.01 mm (100 x 50 px at 96 dpi)
        0x464D4520, 0x10000, size, count,
        3, 0,  # handles (two brushes and the reserved one), reserved
        0, 0, 0,  # description, palette entries
        1024, 768,  # reference device in pixels
        271, 203,  # and in millimetres
    )
    header += b"\0" * (header_size - len(header))
    return header + body


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(rectangle_picture())
