#!/usr/bin/env python3
# Makes the pictures of the bar and list controls (kept in this folder; run
# again only to change them): the split button's drop-down arrow (105),
# the list header's check and sort images (102) and the dialog bar's
# sizing cursors (117 up-down, 118 left-right).

import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24, cur
MASK = (128, 0, 128)


def arrow(x, y):
    # A downward triangle, 7 wide at row 2, ending in one pixel at row 5.
    if 2 <= y <= 5 and abs(x - 3) <= 5 - y:
        return (0, 0, 0)
    return MASK


TICK = [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]


def header(x, y):
    cell, cx = divmod(x, 13)
    if cell <= 2:
        if cx in (0, 12) or y in (0, 12):
            return (28, 81, 128)
        if cell > 0 and any(cx == tx and (y == ty or y == ty + 1) for tx, ty in TICK):
            return (34, 160, 34) if cell == 1 else (150, 150, 150)
        return (255, 255, 255)
    # Sort arrows: up at the top of its cell, down likewise.
    row = y if cell == 3 else 4 - y
    if 0 <= y <= 4 and abs(cx - 6) <= row:
        return (0, 150, 60)
    return MASK


bmp24("splitarrow.bmp", 7, 7, arrow)
bmp24("hdrimages.bmp", 65, 13, header)


def split(vertical):
    # Two bars with arrows pointing away from them, black edged in white.
    def pixel(x, y):
        a, b = (y, x) if vertical else (x, y)  # a runs across the bars
        d = abs(a - 16)
        if b < 6 or b > 26:
            return (0, 0, 0, 0)
        if d <= 1:
            return (0, 0, 0, 255)  # the bars
        if 3 <= d <= 9 and abs(b - 16) <= 9 - d and d >= 5:
            return (0, 0, 0, 255)  # arrow heads
        if 3 <= d <= 9 and abs(b - 16) == 0:
            return (0, 0, 0, 255)  # arrow shafts
        if d == 2:
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)
    return pixel


cur("splitv.cur", split(True))
cur("splith.cur", split(False))


# The bar tests' tool bar strips (tests/res): four 16 x 15 images on the
# tool bar's transparent grey, one colour each, lighter when hot, darker
# when disabled.
def strip(shade):
    colours = [(200, 40, 40), (40, 160, 40), (40, 40, 200), (200, 160, 0)]

    def pixel(x, y):
        i, cx = divmod(x, 16)
        if 3 <= cx <= 12 and 3 <= y <= 11:
            return shade(colours[i])
        return (192, 192, 192)
    return pixel


bmp24("../tests/res/bars_strip.bmp", 64, 15, strip(lambda c: c))
bmp24("../tests/res/bars_strip_hot.bmp", 64, 15, strip(lambda c: tuple(min(255, v + 50) for v in c)))
bmp24("../tests/res/bars_strip_disabled.bmp", 64, 15, strip(lambda c: (96, 96, 96)))
