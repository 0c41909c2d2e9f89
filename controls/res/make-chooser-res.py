#!/usr/bin/env python3
# Makes the record lists' own pictures (kept in this folder; run again only
# to change them): the column chooser's two 17x17 tree images (140: an empty
# box, a box with a green tick; purple 0x800080 transparent).
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24

PURPLE = (128, 0, 128)


# The tick: two strokes, from (5,8) down to (7,11), then up to (12,5).
TICK = set()
for i in range(4):
    TICK |= {(4 + i, 7 + i), (4 + i, 8 + i)}
for i in range(6):
    TICK |= {(7 + i, 10 - i), (7 + i, 11 - i)}


def check(x, y):
    i, fx = divmod(x, 17)
    if fx < 2 or fx > 14 or y < 2 or y > 14:
        return PURPLE
    if fx in (2, 14) or y in (2, 14):
        return (28, 81, 128)
    if i == 1 and (fx, y) in TICK:
        return (33, 161, 33)
    return (255, 255, 255)


bmp24("headerchk.bmp", 34, 17, check)
