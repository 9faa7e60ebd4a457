# Writes the layer pictures of the composite tests: an opaque background and two RGBA layers
# whose alpha runs through clear, opaque and partial values.
def pam(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        f.write(bytes(v for y in range(h) for x in range(w) for v in pixel(x, y)))

def ppm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(v for y in range(h) for x in range(w) for v in pixel(x, y)))

ppm("bottom.ppm", 40, 30, lambda x, y: ((x * 6) % 256, (y * 8) % 256, (x * y) % 256))
pam("middle.pam", 24, 18, lambda x, y: ((200 - x * 3) % 256, (y * 11) % 256, 90,
                                        0 if x < 3 else 255 if y < 4 else (x * 37 + y * 19) % 256))
pam("top.pam", 20, 20, lambda x, y: (30, (x * 12) % 256, (255 - y * 9) % 256,
                                     (x * 13 + y * 7) % 256 if (x + y) % 5 else 255))
