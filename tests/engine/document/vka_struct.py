#!/usr/bin/env python3
# Builds and parses the engine's layered ".vka" files with nothing but `struct`, from the file's
# published layout, so that the engine's reader and writer are checked against a second,
# independent implementation.
#
#   vka_struct.py build OUT [FAULT]   a version 4 file with every kind of content; its document
#                                     path is OUT itself. FAULT names one lie to put in it, or
#                                     is "old": the file as written before the floating layer's
#                                     own position followed its base's; "opacity300" and
#                                     "opacity-40" give a layer an opacity beyond a percentage
#   vka_struct.py faults FOLDER      every lying file, as FOLDER/<FAULT>.vka
#   vka_struct.py v3 OUT              a version 3 file holding one image
#   vka_struct.py empty OUT           a version 4 file with no layers, selection, channels,
#                                     blocks or path
#   vka_struct.py object OUT [shared] a version 4 file with a background and an old object
#                                     layer holding a metafile picture; shared adds a second
#                                     object layer that refers back to that same picture
#   vka_struct.py parse FILE          prints every field, one per line, and "end <bytes>" when
#                                     the file was walked to its last byte

import struct
import sys

MARKER_V4 = 11570
MARKER_V3 = 11564
LAYER_RECORD_VERSION = 4


def pixel(seed, x, y):
    return ((x * 13 + y * 7 + seed) & 255, (x * 5 + y * 11 + seed * 3) & 255, (x * 17 + y * 3 + seed * 7) & 255)


def alpha_value(seed, x, y):
    return (x * 29 + y * 23 + seed) & 255


class Writer:
    def __init__(self):
        self.out = bytearray()
        self.classes = {}
        self.next_index = 1

    def i32(self, *values):
        for v in values:
            self.out += struct.pack("<i", v)

    def u32(self, *values):
        for v in values:
            self.out += struct.pack("<I", v)

    def u16(self, v):
        self.out += struct.pack("<H", v)

    def f64(self, v):
        self.out += struct.pack("<d", v)

    def raw(self, b):
        self.out += b

    def counted(self, b):
        self.i32(len(b))
        self.raw(b)

    def string(self, text):
        b = text.encode()
        if len(b) < 255:
            self.out += struct.pack("<B", len(b))
        elif len(b) < 0xFFFE:
            self.out += struct.pack("<BH", 0xFF, len(b))
        else:
            self.out += struct.pack("<BHI", 0xFF, 0xFFFF, len(b))
        self.raw(b)

    def obj(self, class_name, body):
        # Classes and objects share one index, counted from 1; a class is named on first use.
        if class_name in self.classes:
            self.u16(0x8000 | self.classes[class_name])
        else:
            self.u16(0xFFFF)
            self.u16(0)  # schema
            self.u16(len(class_name))
            self.raw(class_name.encode())
            self.classes[class_name] = self.next_index
            self.next_index += 1
        index = self.next_index
        self.next_index += 1
        body(self)
        return index

    def reference(self, index):
        self.u16(index)


def dib24(w, h, seed):
    stride = (w * 3 + 3) & ~3
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 0, 0, 0, 0)
    rows = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(w):
            row += bytes(pixel(seed, x, y))
        rows += row + bytes(stride - len(row))
    return header + rows


def dib8(w, h, value):
    stride = (w + 3) & ~3
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, stride * h, 0, 0, 256, 0)
    table = b"".join(bytes((i, i, i, 0)) for i in range(256))
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytes(value(x, y) for x in range(w))
        rows += row + bytes(stride - len(row))
    return header + table + rows


def image(dib, depth, alpha, offset, role):
    def body(wr):
        wr.u32(4, len(dib))
        wr.raw(dib)
        wr.u32(0)  # no palette
        wr.i32(depth)
        wr.u32(len(alpha))
        wr.raw(alpha)
        # reserved3, reserved5, compression, depth, reserved1, reserved2, reserved4, alpha locked
        wr.u32(0, 1, 0)
        wr.i32(depth)
        wr.u32(0)
        wr.i32(-1)
        wr.u32(0)
        wr.i32(0)
        wr.i32(offset[0], offset[1], role)

    return body


def rgb_image(w, h, seed, offset, with_alpha):
    alpha = bytes(alpha_value(seed, x, y) for y in range(h) for x in range(w)) if with_alpha else b""
    return image(dib24(w, h, seed), 24, alpha, offset, 0)


def mask_image(w, h, value):
    return image(dib8(w, h, value), 8, b"", (0, 0), 1)


LAYER_VALUES = dict(priority=50, lock=0, opacity=100, alignment=0, value5=0, text_colour=0, outline=0,
                    hard_shadow=0, hard_shadow_colour=0, soft_shadow=0, value2=0, value4=100, value3=1,
                    soft_radius=3, soft_strength=0, antialias=1, paint_mode=0, anchor_x=0, anchor_y=0, value1=0)
LAYER_ORDER = ["priority", None, "lock", "opacity", "alignment", "value5", "text_colour", "outline", "hard_shadow",
               "hard_shadow_colour", "soft_shadow", "value2", "value4", "value3", "soft_radius", "soft_strength",
               "antialias", "paint_mode", "anchor_x", "anchor_y", "value1"]


def layer(kind, name, content, position, texts=(), kind_field=None, **values):
    v = dict(LAYER_VALUES, **values)

    def body(wr):
        wr.u32((kind_field if kind_field is not None else kind) | (LAYER_RECORD_VERSION << 16))
        content(wr)
        wr.i32(position[0], position[1], 0, 0)
        for key in LAYER_ORDER:
            wr.i32(0 if key is None else v[key])
        for i in range(2):
            if i < len(texts):
                wr.i32(1)
                wr.obj("CDibImage", texts[i])
            else:
                wr.i32(0)
        wr.counted(name.encode())

    return body


def image_content(img):
    return lambda wr: wr.obj("CDibImage", img)


def text_content(text, text_length=None):
    def body(wr):
        wr.i32(1, 2)  # text box left, top
        font = struct.pack("<iiiii", -12, 0, 0, 0, 400) + bytes(8) + b"Sans".ljust(32, b"\0")
        wr.raw(font)
        wr.i32(len(text) if text_length is None else text_length)
        wr.raw(text.encode())

    return body


def channel(name, opacity, colour, bounds, mask, name_length=None):
    def body(wr):
        n = name.encode() + b"\0"
        wr.i32(opacity, *colour, 1, *bounds, len(n) if name_length is None else name_length)
        wr.raw(n)
        wr.obj("CDibImage", mask)

    return body


def settings_rows(wr, palette_length=1032):
    # quality, colours, palette type, index mode, format, transparency, interlace, progressive,
    # matte, optimized, add colours, dithering, depth
    wr.i32(80, 3, 1, 0, 1, 0, 1, 0, 0xFFFFFF, 1, 0, 1, 8)
    wr.i32(palette_length)
    if palette_length == 1032:
        # A LOGPALETTE with room for 256 entries, padded to the block's fixed size.
        block = struct.pack("<HH", 0x300, 256) + b"".join(bytes((i, 255 - i, i // 2, 0)) for i in range(256))
        wr.raw(block.ljust(1032, b"\0"))
    elif palette_length > 0:
        wr.raw(bytes(min(palette_length, 1032)))
    wr.string("palettes/web.pal")
    wr.string("shot_%d")


W, H = 8, 6
FAULTS = ["marker", "palette1031", "palette5000", "active99", "active-5", "base99", "base-5", "baseself",
          "floating99", "floating4", "floating-5", "floatingbase", "floatingtext", "channelname", "layers2^31",
          "textlength", "block-1", "path10^9", "kind7"]


def build(path, fault=None):
    f = fault or ""
    wr = Writer()
    wr.i32(12345 if f == "marker" else MARKER_V4, W, H)
    wr.i32({"active99": 99, "active-5": -5}.get(f, 1))
    wr.i32(200, 1234, 0, -1, 7)
    wr.string(path)
    wr.string("web" + path)
    wr.string(path[:-4] + ".htm")
    wr.i32(150, 150, 0)
    settings_rows(wr, {"palette1031": 1031, "palette5000": 5000}.get(f, 1032))

    layers = [
        layer(1, "Background", image_content(rgb_image(W, H, 1, (0, 0), False)), (0, 0)),
        layer(1, "Texture", image_content(rgb_image(5, 4, 2, (2, 1), True)), (2, 1),
              opacity={"opacity300": 300, "opacity-40": -40}.get(f, 70), paint_mode=3,
              kind_field=7 if f == "kind7" else None),
        layer(2, "Caption", text_content("Hello", 1 << 30 if f == "textlength" else None), (0, 0),
              texts=[rgb_image(4, 3, 3, (0, 0), True)], text_colour=0x0000FF, anchor_x=1, anchor_y=2),
        layer(1, "Floating", image_content(rgb_image(3, 2, 4, (4, 3), True)), (4, 3), lock=1),
    ]
    if f == "layers2^31":
        wr.u32(1 << 31)
    else:
        wr.i32(len(layers))
    for each in layers:
        wr.obj("CSprite", each)

    wr.i32(1)
    wr.obj("CChannel", channel("Selection", 127, (0, 0, 0), (1, 1, 4, 3),
                               mask_image(W, H, lambda x, y: 255 if 1 <= x < 4 and 1 <= y < 3 else 0)))
    wr.i32(1)
    wr.obj("CChannel", channel("Alpha 1", 50, (255, 0, 0), (0, 0, W, H), mask_image(W, H, lambda x, y: x * 30 + y),
                               name_length=10000 if f == "channelname" else None))

    blocks = [("comment", 0, b"Made by the struct script\0"), ("COMMENT", 7, b"second"),
              ("Wave", 1, bytes(range(16)))]
    wr.i32(len(blocks))
    for i, (name, flags, data) in enumerate(blocks):
        wr.counted(name.encode() + b"\0")
        wr.i32(flags)
        if f == "block-1" and i == 1:
            wr.i32(-1)
            wr.raw(data)
        else:
            wr.counted(data)

    wr.i32(1)
    points = [(1, 1.5, 2.25), (2, 3.0, 4.0), (3, 5.5, 0.5)]
    wr.i32(1, 1, 4, 0, 10**9 if f == "path10^9" else len(points))
    for t, x, y in points:
        wr.i32(t)
        wr.f64(x)
        wr.f64(y)

    wr.i32({"base99": 99, "base-5": -5, "baseself": 0}.get(f, 2))
    if f != "old":
        wr.i32({"floating99": 99, "floating4": 4, "floating-5": -5, "floatingbase": 2,
                "floatingtext": 1}.get(f, 0))
    with open(path, "wb") as out:
        out.write(wr.out)


def build_v3(path):
    wr = Writer()
    wr.i32(MARKER_V3, 1)
    wr.obj("CDibImage", rgb_image(W, H, 5, (0, 0), False))
    wr.i32(200, 99, 0, -1, 0)
    wr.string(path)
    wr.string("web" + path)
    wr.string("")
    wr.i32(96, 96, 0)
    settings_rows(wr, 0)
    wr.i32(0)  # layers
    wr.i32(0)  # floating layer
    wr.i32(0, 0, 0, 0)  # selection, channels, blocks, path
    with open(path, "wb") as out:
        out.write(wr.out)


def build_empty(path):
    wr = Writer()
    wr.i32(MARKER_V4, 40, 30, 0, 200, 0, 0, -1, 0)
    wr.string(path)
    wr.string("web" + path)
    wr.string("")
    wr.i32(96, 96, 0)
    settings_rows(wr, 0)
    wr.i32(0, 0, 0, 0, 0, -1)
    with open(path, "wb") as out:
        out.write(wr.out)


def metafile(wr):
    # The placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    wr.raw(struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 200, 100, 1440, 0, 0))
    wr.counted(bytes(range(24)))


def build_object_layer(path, shared):
    wr = Writer()
    wr.i32(MARKER_V4, W, H, 0, 200, 0, 0, -1, 0)
    wr.string(path)
    wr.string("web" + path)
    wr.string("")
    wr.i32(96, 96, 0)
    settings_rows(wr, 0)
    picture = []

    def old_object(wr):
        if picture:
            wr.reference(picture[0])
        else:
            picture.append(wr.obj("CMetaFile", metafile))

    layers = [layer(1, "Background", image_content(rgb_image(W, H, 1, (0, 0), False)), (0, 0)),
              layer(3, "Old picture", old_object, (0, 0), priority=60)]
    if shared:
        layers.append(layer(3, "Same picture", old_object, (0, 0), priority=70))
    wr.i32(len(layers))
    for each in layers:
        wr.obj("CSprite", each)
    wr.i32(0, 0, 0, 0, -1)
    with open(path, "wb") as out:
        out.write(wr.out)


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0
        self.index = {}
        self.next_index = 1

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise ValueError("cut short at %d" % self.at)
        b = self.data[self.at:self.at + n]
        self.at += n
        return b

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def f64(self):
        return struct.unpack("<d", self.take(8))[0]

    def counted(self):
        return self.take(self.i32())

    def string(self):
        n = self.take(1)[0]
        if n == 0xFF:
            n = self.u16()
            if n == 0xFFFF:
                n = self.u32()
        return self.take(n).decode()

    def obj(self, expected, body, out, label):
        tag = self.u16()
        if tag == 0:
            out.append("%s null" % label)
            return
        if tag == 0xFFFF:
            schema, length = self.u16(), self.u16()
            name = self.take(length).decode()
            if schema != 0:
                raise ValueError("schema %d of %s" % (schema, name))
            self.index[self.next_index] = name
            self.next_index += 1
        elif tag & 0x8000:
            name = self.index[tag & 0x7FFF]
        else:
            raise ValueError("reference to an earlier object at %d" % self.at)
        if name != expected:
            raise ValueError("%s where %s belongs" % (name, expected))
        self.next_index += 1
        body(self, out, label)


def parse_image(rd, out, label):
    marker = rd.u32()
    if marker != 4:
        raise ValueError("image marker %d" % marker)
    dib = rd.take(rd.u32())
    size, w, h, planes, bits = struct.unpack("<IiiHH", dib[:16])
    palette = rd.u32()
    rd.take(palette)
    depth = rd.i32()
    alpha = rd.take(rd.u32())
    r3, r5, compression, depth2, r1, r2, r4, locked, ox, oy, role = struct.unpack("<IIIiIiIiiii", rd.take(44))
    out.append("%s image %dx%dx%d palette %d alpha %d offset %d %d role %d depth %d" %
               (label, w, h, bits, palette, len(alpha), ox, oy, role, depth))
    header_end = size + (1024 if bits == 8 else 0)
    stride = (w * bits // 8 + 3) & ~3
    if len(dib) != header_end + stride * h:
        raise ValueError("DIB of %d bytes for %dx%dx%d" % (len(dib), w, h, bits))
    if bits == 24:
        # The top left pixel and, with alpha, its alpha: enough to tell pictures apart.
        top = header_end + stride * (h - 1)
        out.append("%s pixel00 %d %d %d%s" % (label, dib[top], dib[top + 1], dib[top + 2],
                                              " alpha00 %d" % alpha[0] if alpha else ""))


def parse_layer(rd, out, label):
    head = rd.u32()
    kind, version = head & 0xFFFF, head >> 16
    out.append("%s kind %d version %d" % (label, kind, version))
    if kind == 1:
        rd.obj("CDibImage", parse_image, out, label)
    elif kind == 2:
        left, top = rd.i32(), rd.i32()
        rd.take(60)
        out.append("%s text %r box %d %d" % (label, rd.counted().decode(), left, top))
    else:
        raise ValueError("layer kind %d" % kind)
    x, y = rd.i32(), rd.i32()
    rd.i32(), rd.i32()
    values = [rd.i32() for _ in LAYER_ORDER]
    out.append("%s position %d %d opacity %d paint %d lock %d" % (label, x, y, values[3], values[17], values[2]))
    for i in range(2):
        if rd.i32():
            rd.obj("CDibImage", parse_image, out, "%s text%d" % (label, i + 1))
    if version >= 4:
        out.append("%s name %r" % (label, rd.counted().decode()))


def parse_channel(rd, out, label):
    opacity, red, green, blue, shown, x1, y1, x2, y2, n = [rd.i32() for _ in range(10)]
    name = rd.take(n).split(b"\0")[0].decode()
    out.append("%s channel %r opacity %d colour %d %d %d bounds %d %d %d %d" %
               (label, name, opacity, red, green, blue, x1, y1, x2, y2))
    rd.obj("CDibImage", parse_image, out, label)


def parse(path):
    rd = Reader(open(path, "rb").read())
    out = []
    marker = rd.i32()
    if marker not in (MARKER_V4, MARKER_V3):
        raise ValueError("marker %d" % marker)
    out.append("marker %d" % marker)
    if marker == MARKER_V3:
        if rd.i32():
            rd.obj("CDibImage", parse_image, out, "v3")
    else:
        out.append("canvas %d %d" % (rd.i32(), rd.i32()))
        out.append("active %d" % rd.i32())
    out.append("type %d size %d transparency %d colour %d parameter %d" % tuple(rd.i32() for _ in range(5)))
    out.append("path %s" % rd.string())
    out.append("web %s" % rd.string())
    out.append("map %s" % rd.string())
    out.append("resolution %d %d %d" % (rd.i32(), rd.i32(), rd.i32()))
    out.append("optimize " + " ".join(str(rd.i32()) for _ in range(13)))
    n = rd.i32()
    if n not in (0, 1032):
        raise ValueError("palette length %d" % n)
    out.append("palette %d" % len(rd.take(n)))
    out.append("strings %s %s" % (rd.string(), rd.string()))
    count = rd.i32()
    out.append("layers %d" % count)
    for i in range(count):
        rd.obj("CSprite", parse_layer, out, "layer%d" % i)
    if marker == MARKER_V3 and rd.i32():
        rd.obj("CSprite", parse_layer, out, "floating")
    if rd.i32():
        rd.obj("CChannel", parse_channel, out, "selection")
    count = rd.i32()
    out.append("channels %d" % count)
    for i in range(count):
        rd.obj("CChannel", parse_channel, out, "channel%d" % i)
    count = rd.i32()
    out.append("blocks %d" % count)
    for i in range(count):
        name = rd.counted()
        flags = rd.i32()
        data = rd.counted()
        out.append("block%d %r length %d flags %d data %s" % (i, name.decode(), len(name), flags, data.hex()))
    if rd.i32():
        kind, closed, state, reserved, count = [rd.i32() for _ in range(5)]
        out.append("path kind %d closed %d state %d reserved %d points %d" % (kind, closed, state, reserved, count))
        for i in range(count):
            out.append("point%d %d %r %r" % (i, rd.i32(), rd.f64(), rd.f64()))
    if marker == MARKER_V4:
        base = rd.i32()
        out.append("base %d" % base)
        # Files written before the floating layer's own position end here; they float the top.
        if base != -1 and rd.at < len(rd.data):
            out.append("floating %d" % rd.i32())
    if rd.at != len(rd.data):
        raise ValueError("%d bytes after the last field" % (len(rd.data) - rd.at))
    out.append("end %d" % rd.at)
    return out


if __name__ == "__main__":
    command, target = sys.argv[1], sys.argv[2]
    if command == "build":
        build(target, sys.argv[3] if len(sys.argv) > 3 else None)
    elif command == "faults":
        for fault in FAULTS:
            build("%s/%s.vka" % (target, fault), fault)
    elif command == "v3":
        build_v3(target)
    elif command == "empty":
        build_empty(target)
    elif command == "object":
        build_object_layer(target, len(sys.argv) > 3 and sys.argv[3] == "shared")
    elif command == "parse":
        try:
            print("\n".join(parse(target)))
        except (ValueError, KeyError, UnicodeDecodeError) as error:
            print("error %s" % error)
            sys.exit(1)
    else:
        sys.exit("unknown command " + command)
