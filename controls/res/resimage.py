# Writers of the picture formats the resource generators of this folder make
# (imported by make-*.py): 24-bit bitmaps, and icons and cursors of 32-bit
# BGRA with an AND mask. `pixel(x, y)` gives (r, g, b) for bitmaps and
# (r, g, b, a) for icons and cursors; a = 0 is transparent.
import struct


def bmp24(path, w, h, pixel):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in range(h - 1, -1, -1):  # bottom-up
        row = b"".join(bytes(reversed(pixel(x, y))) for x in range(w))  # BGR
        rows += row + b"\0" * (stride - w * 3)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(rows), 0, 0, 54)
    open(path, "wb").write(head + info + rows)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def _icon_image(size, pixel):
    # The image of one icon or cursor entry: header, XOR bits, AND mask.
    w = h = size
    xor = b""
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
    andm = b""
    for y in range(h - 1, -1, -1):
        bits = 0
        for x in range(w):
            if pixel(x, y)[3] == 0:
                bits |= 1 << (31 - x)
        andm += struct.pack(">I", bits)
    hdr = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return hdr + xor + andm


def ico(path, pixel, size=16):
    img = _icon_image(size, pixel)
    d = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(img), 22)
    open(path, "wb").write(d + img)


def cur(path, pixel, hot=(16, 16), size=32):
    img = _icon_image(size, pixel)
    d = struct.pack("<HHH", 0, 2, 1) + struct.pack(
        "<BBBBHHII", size, size, 0, 0, hot[0], hot[1], len(img), 22)
    open(path, "wb").write(d + img)
