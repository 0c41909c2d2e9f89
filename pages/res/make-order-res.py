#!/usr/bin/env python3
"""Makes the order panel's pictures: the detail-quote toggle off (115) and
on (116), 16x16, a quote-board sign on the mask colour 0xFF00FF."""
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

def board(on):
    px = [[MASK] * 16 for _ in range(16)]
    frame = (40, 40, 40)
    fill = (255, 255, 255)
    for y in range(2, 14):
        for x in range(1, 15):
            edge = y in (2, 13) or x in (1, 14)
            px[y][x] = frame if edge else fill
    # Bars of a quote board: red asks over green bids when on, grey when off.
    for i, y in enumerate((4, 6, 8, 10)):
        colour = ((200, 30, 30) if i < 2 else (30, 150, 40)) if on else (150, 150, 150)
        for x in range(3, 3 + (10 - 2 * (i % 2))):
            px[y][x] = colour
            px[y + 1][x] = colour
    return px

write_bmp('detailquote-off.bmp', board(False))
write_bmp('detailquote-on.bmp', board(True))
