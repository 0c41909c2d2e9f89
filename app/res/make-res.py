#!/usr/bin/env python3
"""Makes the program's bitmaps: the tool strip's frame template (five 19x19
frames scaled from the controls' button frames) and one 16x16 picture per
tool strip button, each a coloured sign on the mask colour 0xFF00FF."""
import math
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24_rows, canvas, read_bmp24

def frames():
    src = read_bmp24('../../controls/res/flexbtn0.bmp')
    out = canvas(95, 19, None)
    for f in range(5):
        for y in range(19):
            for x in range(19):
                out[y][f * 19 + x] = src[y * 22 // 19][f * 22 + x * 22 // 19]
    bmp24_rows('toolframe.bmp', out)

MASK = (255, 0, 255)
SIGNS = {
    'hidearea': ((40, 110, 200), 'bars'),
    'password': ((200, 140, 20), 'key'),
    'settings': ((90, 90, 90), 'ring'),
    'lock': ((180, 40, 40), 'lock'),
    'upgrade': ((30, 150, 60), 'up'),
    'promo': ((150, 60, 170), 'ring'),
    'about': ((40, 110, 200), 'dot'),
    'exit': ((200, 40, 40), 'cross'),
}

def sign(kind, colour):
    px = canvas(16, 16, MASK)
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            r = math.hypot(dx, dy)
            on = False
            if kind == 'bars':
                on = 2 <= x <= 13 and y in (3, 4, 7, 8, 11, 12)
            elif kind == 'key':
                on = r < 4 and (x < 8) or (7 <= y <= 8 and 6 <= x <= 14) or (x == 12 and 8 <= y <= 11)
            elif kind == 'ring':
                on = 4.5 <= r <= 7
            elif kind == 'lock':
                on = (3 <= x <= 12 and 7 <= y <= 14) or (4.5 <= math.hypot(dx, y - 6) <= 6 and y <= 6)
            elif kind == 'up':
                on = (abs(dx) <= (y - 1) and y <= 8) or (6 <= x <= 9 and 8 <= y <= 14)
            elif kind == 'dot':
                on = r <= 6.5
            elif kind == 'cross':
                on = abs(dx - dy) <= 1.5 or abs(dx + dy) <= 1.5
            if on:
                px[y][x] = colour
    return px

def tree_images():
    # Two 16x16 images: a closed and an open folder of the trade tree.
    px = canvas(32, 16, MASK)
    for i, colour in enumerate(((200, 160, 40), (240, 200, 80))):
        for y in range(4, 13):
            for x in range(2, 14):
                if y > 4 or x < 7:
                    px[y][i * 16 + x] = colour
    bmp24_rows('treeimages.bmp', px)

if __name__ == '__main__':
    frames()
    tree_images()
    for name, (colour, kind) in SIGNS.items():
        bmp24_rows('tool-%s.bmp' % name, sign(kind, colour))
