#!/usr/bin/env python3
"""Adds 4Base and 16Base residuals to a Photo CD image pack that holds only the base images.

    photocd_residual_writer.py [--chroma] in.pcd out.pcd

ImageMagick writes image packs without residuals, so the tests make their own: Huffman-coded
luma residuals for 4Base (over Base upsampled), then luma residuals for 16Base (over 4Base
upsampled), and with --chroma chroma residuals for 16Base as well. ImageMagick 6.9.11 reads the
luma residuals but stops at the first chroma row ("corrupt image"), so only the pack without
chroma rows can be held against it. Every row starts with the sync pattern 0xFFFFFE, then two bits of plane
(0 luma, 2 and 3 the chroma components), thirteen bits of row (chroma rows by the luma row they
sit on) and one spare bit; a row numbered past the last ends the stream. The residual patterns
are made up: the point is a stream whose every row and every table entry an independent reader
must decode alike.
"""
import sys

SECTOR = 2048


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, width):
        for shift in range(width - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                self.acc = 0
                self.count = 0

    def align(self):
        while self.count:
            self.put(0, 1)


def canonical_codes(lengths):
    """Codes for symbol -> length, shortest first, as (code, length)."""
    codes = {}
    code = 0
    previous = 0
    for symbol, length in sorted(lengths.items(), key=lambda item: (item[1], item[0])):
        code <<= length - previous
        codes[symbol] = (code, length)
        code += 1
        previous = length
    return codes


# Residual -> code length. Zero is by far the most frequent; the all-ones code of the longest
# length goes to a residual no row uses, so coded rows never hold a run of ones as long as the
# sync pattern.
LENGTHS = {0: 1, 4: 3, -4: 3, 9: 4, -9: 4, 1: 5, -1: 5, 20: 6, -20: 6, 60: 7, -60: 7, 3: 8, -3: 8, 127: 9, -128: 9}
UNUSED = -128
CODES = canonical_codes(LENGTHS)


def table_bytes():
    """One Huffman table: entry count less one, then per entry the length less one, the code
    left-aligned in sixteen bits (big-endian) and the residual as a signed byte."""
    entries = sorted(CODES.items(), key=lambda item: (item[1][1], item[1][0]))
    out = bytearray([len(entries) - 1])
    for symbol, (code, length) in entries:
        aligned = code << (16 - length)
        out += bytes([length - 1, aligned >> 8, aligned & 0xFF, symbol & 0xFF])
    return out


def luma4(x, y):
    # Fine stripes in a middle band, checks in the lower third, nothing elsewhere.
    if 300 <= y < 400:
        return 20 if x % 4 < 2 else -20
    if y >= 700 and (x // 8 + y // 8) % 2 == 0:
        return (9, -9, 4, -4, 1, -1, 3, -3, 60, -60)[(x // 8 + y) % 10]
    return 0


def luma16(x, y):
    if 1000 <= y < 1100 and x % 3 == 0:
        return 127 if (x // 3) % 2 else -60
    if x >= 2600 and (x + y) % 5 == 0:
        return 9
    return 0


def chroma16(plane, x, y):
    # x, y on the chroma grid (half the 16Base luma size).
    if plane == 2 and 100 <= y < 200 and x < 700:
        return 20
    if plane == 3 and 600 <= y < 650 and x % 2 == 0:
        return -20 if x % 4 == 0 else 4
    return 0


def row(bits, plane, number, length, residual):
    bits.align()
    bits.put(0xFFFFFE, 24)
    bits.put(plane, 2)
    bits.put(number, 13)
    bits.put(0, 1)
    for x in range(length):
        code, width = CODES[residual(x)]
        bits.put(code, width)


def end_of_stream(bits, rows):
    bits.align()
    # The end mark sits well inside a sector, so that a reader going on from it sector by sector
    # has the whole mark in the sector where it starts.
    while len(bits.out) % SECTOR > SECTOR - 16:
        bits.out.append(0)
    bits.put(0xFFFFFE, 24)
    bits.put(0, 2)
    bits.put(rows, 13)
    bits.put(0, 1)
    bits.align()


def pad(data):
    data += bytes(-len(data) % SECTOR)


def main():
    arguments = sys.argv[1:]
    chroma = "--chroma" in arguments
    if chroma:
        arguments.remove("--chroma")
    source, target = arguments
    pack = bytearray(open(source, "rb").read()[: 384 * SECTOR])
    if len(pack) < 384 * SECTOR or pack[SECTOR : SECTOR + 7] != b"PCD_IPI":
        sys.exit("not a whole image pack: " + source)
    pack[0x0E02] = (pack[0x0E02] & 0x03) | (2 << 2)  # resolutions up to 16Base stored
    pack += bytes(4 * SECTOR)

    # 4Base: one table, luma only.
    tables = table_bytes()
    pack += tables
    pad(pack)
    bits = Bits()
    for y in range(1024):
        row(bits, 0, y, 1536, lambda x, y=y: luma4(x, y))
    end_of_stream(bits, 1024)
    pack += bits.out
    pad(pack)
    # 16Base's tables start twelve sectors after the sector that ends 4Base.
    pack += bytes(12 * SECTOR)

    # 16Base: luma, then both chroma components, each with a table of its own.
    pack += tables * 3
    pad(pack)
    bits = Bits()
    for y in range(2048):
        row(bits, 0, y, 3072, lambda x, y=y: luma16(x, y))
    for cy in range(1024 if chroma else 0):
        for plane in (2, 3):
            row(bits, plane, 2 * cy, 1536, lambda x, p=plane, cy=cy: chroma16(p, x, cy))
    end_of_stream(bits, 2048)
    pack += bits.out
    pad(pack)
    open(target, "wb").write(pack)


if __name__ == "__main__":
    main()
