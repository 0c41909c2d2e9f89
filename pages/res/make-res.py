#!/usr/bin/env python3
"""Makes the quote table's direction images: three 15x15 pictures side by
side on the mask colour 0xFF00FF: none, a red rising triangle and a green
falling one."""
import struct

MASK = (255, 0, 255)

def write_bmp(path, px):
    h, w = len(px), len(px[0])
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = px[y][x]
            line += bytes((b, g, r))
        line += b'\0' * (row - len(line))
        data += line
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, 'wb').write(head + info + data)

px = [[MASK] * 45 for _ in range(15)]
for y in range(4, 11):
    half = y - 4
    for x in range(7 - half, 8 + half):
        px[y][15 + x] = (255, 0, 0)          # up, red
        px[14 - y][30 + x] = (0, 200, 0)     # down, green
write_bmp('quote-images.bmp', px)
