# Readers and writers of the picture formats the resource generators make
# (imported by the make-*.py of every res/ folder, which put this folder on
# their path with the two lines below): 24-bit bitmaps, and icons and cursors
# of 32-bit BGRA with an AND mask. `pixel(x, y)` gives (r, g, b) for bitmaps
# and (r, g, b, a) for icons and cursors; a = 0 is transparent. A generator
# that paints into a grid of rows (`canvas`) writes it with `bmp24_rows`.
#
#   import os, sys
#   sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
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


def canvas(w, h, fill):
    # A picture of h rows of w pixels, top row first, every pixel `fill`.
    return [[fill] * w for _ in range(h)]


def bmp24_rows(path, px):
    # Writes a picture made by `canvas` (rows top first) as a 24-bit bitmap.
    bmp24(path, len(px[0]), len(px), lambda x, y: px[y][x])


def read_bmp24(path):
    # Reads a 24-bit bitmap into rows of (r, g, b), top row first.
    d = open(path, "rb").read()
    off = struct.unpack("<I", d[10:14])[0]
    w, h = struct.unpack("<ii", d[18:26])
    stride = (w * 3 + 3) & ~3
    px = canvas(w, h, None)
    for y in range(h):
        base = off + (h - 1 - y) * stride
        for x in range(w):
            b, g, r = d[base + 3 * x: base + 3 * x + 3]
            px[y][x] = (r, g, b)
    return px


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
