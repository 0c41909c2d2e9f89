#!/usr/bin/env python3
"""Makes the funds bar's refresh picture: a 16x16 circular arrow on the
mask colour 0xFF00FF (one frame)."""
import math
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24_rows, canvas

MASK = (255, 0, 255)
INK = (0, 96, 192)


px = canvas(16, 16, MASK)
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
bmp24_rows('fundsbar-refresh.bmp', px)
