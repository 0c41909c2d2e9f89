#!/usr/bin/env python3
"""Makes the funds bar's refresh picture: a 16x16 circular arrow on the
mask colour 0xFF00FF (one frame)."""
import math
import struct

MASK = (255, 0, 255)
INK = (0, 96, 192)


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


px = [[MASK] * 16 for _ in range(16)]
cx, cy = 7.5, 8.0
for y in range(16):
    for x in range(16):
        d = math.hypot(x - cx, y - cy)
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        # The ring, open between 20 and 80 degrees (upper right).
        if 4.2 <= d <= 6.4 and not (20 < a < 80):
            px[y][x] = INK
# The arrow head at the ring's upper end, pointing right.
for i, (y, x0, x1) in enumerate([(0, 9, 9), (1, 9, 10), (2, 9, 11), (3, 9, 12), (4, 9, 11), (5, 9, 10), (6, 9, 9)]):
    for x in range(x0, x1 + 1):
        px[y][x] = INK
write_bmp('fundsbar-refresh.bmp', px)
