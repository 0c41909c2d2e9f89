#!/usr/bin/env python3
"""Makes the program's pictures: the tool strip's frame template (five 19x19
frames scaled from the controls' button frames), one 16x16 picture per
tool strip button, each a coloured sign on the mask colour 0xFF00FF, the
trade tree's folders and the program's icon."""
import math
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24_rows, canvas, ico, read_bmp24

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

def program_icon():
    # 16x16: three rising candlesticks (red, green, red) on a dark blue
    # square with rounded corners, so the program's icon is told apart from
    # the system's message icons wherever it stands.
    clear = (0, 0, 0, 0)
    px = canvas(16, 16, (24, 56, 128, 255))
    for x, y in ((0, 0), (1, 0), (0, 1), (15, 0), (14, 0), (15, 1), (0, 15), (1, 15), (0, 14), (15, 15), (14, 15), (15, 14)):
        px[y][x] = clear
    red, green = (236, 56, 44, 255), (52, 204, 88, 255)
    for left, wick, body, colour in ((2, (7, 13), (9, 12), red), (6, (4, 11), (6, 9), green), (10, (2, 9), (3, 7), red)):
        for y in range(wick[0], wick[1] + 1):
            px[y][left + 1] = colour
        for y in range(body[0], body[1] + 1):
            for x in range(left, left + 3):
                px[y][x] = colour
    for x in range(2, 14):
        px[14][x] = (200, 208, 224, 255)
    ico('brindlecove.ico', lambda x, y: px[y][x])

if __name__ == '__main__':
    frames()
    tree_images()
    program_icon()
    for name, (colour, kind) in SIGNS.items():
        bmp24_rows('tool-%s.bmp' % name, sign(kind, colour))
