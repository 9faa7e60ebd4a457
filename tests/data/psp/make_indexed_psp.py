#!/usr/bin/env python3
"""Writes indexed8.psp: a 4 x 2 picture of 8 bits with a colour palette, laid out as the
Paint Shop Pro 5 file format (major version 3) publishes it, byte by byte, written apart from
the project's readers and its test builder.

Layout: a 32-byte signature, major and minor version (16 bits each); then blocks, each
"~BK" and a zero byte, the block id (16 bits), the block's initial data length and its total
length (32 bits each). Little-endian throughout.
- Block 0, general image attributes: width, height (32 bits each), resolution (double),
  resolution unit (1 byte: 1 per inch), compression (16 bits: 0 none), bit depth (16 bits),
  plane count (16 bits), colour count (32 bits), greyscale flag (1 byte), total image size
  (32 bits), active layer (32 bits), layer count (16 bits).
- Block 2, colour palette: entry count (32 bits), then the entries as the colour table's
  RGBQUAD: blue, green, red and a reserved byte.
- Block 3, layer bank, holding block 4, a layer: name (256 bytes), layer type (1 byte: 0
  normal), image rectangle and saved image rectangle (left, top, right, bottom: 32 bits each),
  opacity, blend mode (0 normal), visibility, transparency protection, link group (1 byte
  each), mask rectangle and saved mask rectangle, mask linked and mask disabled (1 byte each),
  invert mask on blend (1 byte), blend range count (16 bits), source and destination blend
  ranges (5 x 32 bits each), bitmap count and channel count (16 bits each); then block 5, a
  channel: compressed and uncompressed length (32 bits each), bitmap type (16 bits: 0 image),
  channel type (16 bits: 0 composite), then the samples row by row (4 a row: no padding).

The picture's indices 0 to 7 run along the rows; entry i of the palette is the colour in
COLOURS below (red, green, blue), the other 248 entries are black.
"""
import struct

COLOURS = [(200, 30, 10), (10, 30, 200), (250, 128, 0), (0, 128, 250),
           (255, 0, 255), (20, 220, 90), (120, 60, 30), (255, 255, 255)]
WIDTH, HEIGHT = 4, 2


# A block's initial data is its own record; what follows it (sub-blocks, a channel's samples)
# counts only in the total length.
def block(block_id, initial, children=b""):
    return b"~BK\0" + struct.pack("<HII", block_id, len(initial), len(initial) + len(children)) + initial + children


signature = b"Paint Shop Pro Image File\n\x1a" + b"\0" * 5
header = signature + struct.pack("<HH", 3, 0)

attributes = struct.pack("<iidBHHHIBIIH", WIDTH, HEIGHT, 72.0, 1, 0, 8, 1, 256, 0, WIDTH * HEIGHT, 0, 1)

palette = struct.pack("<I", 256)
for i in range(256):
    red, green, blue = COLOURS[i] if i < len(COLOURS) else (0, 0, 0)
    palette += bytes((blue, green, red, 0))

rectangle = struct.pack("<iiii", 0, 0, WIDTH, HEIGHT)
layer = b"Background".ljust(256, b"\0")
layer += bytes((0,)) + rectangle + rectangle
layer += bytes((255, 0, 1, 0, 0)) + rectangle + rectangle + bytes((0, 0))
layer += bytes((0,)) + struct.pack("<H", 5) + b"\0" * 40
layer += struct.pack("<HH", 1, 1)
samples = bytes(range(WIDTH * HEIGHT))
channel = block(5, struct.pack("<IIHH", len(samples), len(samples), 0, 0), samples)

data = header + block(0, attributes) + block(2, palette) + block(3, b"", block(4, layer, channel))
with open("indexed8.psp", "wb") as out:
    out.write(data)
