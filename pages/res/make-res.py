#!/usr/bin/env python3
"""Makes the quote table's direction images: three 15x15 pictures side by
side on the mask colour 0xFF00FF: none, a red rising triangle and a green
falling one."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24_rows, canvas

MASK = (255, 0, 255)

px = canvas(45, 15, MASK)
for y in range(4, 11):
    half = y - 4
    for x in range(7 - half, 8 + half):
        px[y][15 + x] = (255, 0, 0)          # up, red
        px[14 - y][30 + x] = (0, 200, 0)     # down, green
bmp24_rows('quote-images.bmp', px)
