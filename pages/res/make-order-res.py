#!/usr/bin/env python3
"""Makes the order panel's pictures: the detail-quote toggle off (115) and
on (116), 16x16, a quote-board sign on the mask colour 0xFF00FF."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24_rows, canvas

MASK = (255, 0, 255)

def board(on):
    px = canvas(16, 16, MASK)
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

bmp24_rows('detailquote-off.bmp', board(False))
bmp24_rows('detailquote-on.bmp', board(True))
