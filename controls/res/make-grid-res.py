#!/usr/bin/env python3
# Makes the record-set grid's check bitmap (kept in this folder; run again
# only to change it): seven 13 x 13 images side by side, mask colour
# RGB(128, 0, 128): unchecked, checked, partly checked, group expanded
# (minus), group collapsed (plus), sorted ascending (up), sorted descending
# (down).
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24

MASK = (128, 0, 128)
FRAME = (28, 81, 128)
INSIDE = (255, 255, 255)
MARK = (33, 33, 33)
ARROW = (96, 96, 96)


def box(x, y):
    if x in (0, 12) or y in (0, 12):
        return FRAME
    return INSIDE


def check(i, x, y):
    if i == 0:
        return box(x, y)
    if i == 1:
        # a tick from (3,6) down to (5,8) and up to (9,4)
        b = box(x, y)
        for k in range(3):
            if (x, y) in ((3 + d, 6 + d + k - 1) for d in range(3)) and k < 3:
                return MARK
            if (x, y) in ((5 + d, 8 - d + k - 1) for d in range(5)):
                return MARK
        return b
    if i == 2:
        if 3 <= x <= 9 and 3 <= y <= 9:
            return (0, 128, 0)
        return box(x, y)
    if i in (3, 4):
        if x in (2, 10) and 2 <= y <= 10 or y in (2, 10) and 2 <= x <= 10:
            return (128, 128, 128)
        if 2 < x < 10 and 2 < y < 10:
            if y == 6 and 4 <= x <= 8 or i == 4 and x == 6 and 4 <= y <= 8:
                return MARK
            return INSIDE
        return MASK
    if i == 5:  # up: a triangle, point at the top
        return ARROW if 3 <= y <= 8 and abs(x - 6) <= y - 3 else MASK
    if i == 6:  # down
        return ARROW if 3 <= y <= 8 and abs(x - 6) <= 8 - y else MASK
    return MASK


bmp24("gridcheck.bmp", 7 * 13, 13, lambda x, y: check(x // 13, x % 13, y))
