#!/usr/bin/env python3
# Makes the form controls' own pictures (kept in this folder; run again only
# to change them): the two button frame strips (100, 101: five 22x22 frames,
# magenta transparent, 3-pixel border), the balloon and keyboard icons
# (112-116, 16x16), and the soft keyboard's dialog (130, forms.rc block).
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24, mix, ico

MAGENTA = (255, 0, 255)


def frame(faces):
    # faces: per frame (border, top face, bottom face)
    def pixel(x, y):
        i, fx = divmod(x, 22)
        border, top, bottom = faces[i]
        # rounded corners: the outermost corner pixels are transparent
        corner = (fx in (0, 21)) and (y in (0, 21))
        if corner:
            return MAGENTA
        near = (fx in (0, 1, 20, 21)) and (y in (0, 1, 20, 21)) and (fx in (0, 21) or y in (0, 21))
        if fx in (0, 21) or y in (0, 21) or near:
            return border
        if fx in (1, 20) or y in (1, 20):
            return mix(border, (255, 255, 255), 0.55)
        if y < 11:
            return mix(top, mix(top, bottom, 0.45), (y - 2) / 9)
        return mix(mix(top, bottom, 0.55), bottom, (y - 11) / 9)
    return pixel


# Template 0: grey glossy; hot light blue; pressed darker blue; disabled pale;
# default with a cyan border.
bmp24("flexbtn0.bmp", 110, 22, frame([
    ((128, 128, 128), (252, 252, 252), (214, 214, 214)),
    ((60, 127, 177), (234, 246, 253), (190, 230, 253)),
    ((44, 98, 139), (196, 229, 246), (110, 175, 220)),
    ((190, 190, 190), (244, 244, 244), (236, 236, 236)),
    ((0, 170, 210), (252, 252, 252), (214, 214, 214)),
]))
# Template 1: pale blue; hot light orange; pressed deeper orange.
bmp24("flexbtn1.bmp", 110, 22, frame([
    ((110, 150, 200), (240, 247, 255), (205, 224, 247)),
    ((220, 150, 60), (255, 244, 222), (255, 210, 140)),
    ((190, 110, 30), (255, 214, 150), (245, 160, 70)),
    ((190, 190, 190), (244, 244, 244), (236, 236, 236)),
    ((0, 170, 210), (240, 247, 255), (205, 224, 247)),
]))


T = (0, 0, 0, 0)


def warning(x, y):
    # exclamation point on a yellow triangle
    half = (y + 1) * 0.5
    if y >= 1 and y <= 14 and abs(x - 7.5) <= half:
        if abs(x - 7.5) >= half - 1 or y == 14:
            return (160, 110, 0, 255)
        if x in (7, 8) and (3 <= y <= 9 or 11 <= y <= 12):
            return (0, 0, 0, 255)
        return (255, 210, 30, 255)
    return T


def disc(fill, edge, mark):
    def pixel(x, y):
        d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
        if d > 7.5:
            return T
        if d > 6.5:
            return edge + (255,)
        if mark(x, y):
            return (255, 255, 255, 255)
        return fill + (255,)
    return pixel


info = disc((40, 110, 220), (20, 60, 150), lambda x, y: x in (7, 8) and (y in (3, 4) or 6 <= y <= 12))
question = disc((40, 110, 220), (20, 60, 150),
                lambda x, y: (y in (3, 4) and 5 <= x <= 10) or (x in (10, 11) and 4 <= y <= 6) or
                (y in (7, 8) and 7 <= x <= 10) or (x in (7, 8) and 8 <= y <= 9) or (x in (7, 8) and y in (11, 12)))
error = disc((210, 30, 30), (140, 10, 10),
             lambda x, y: 4 <= x <= 11 and 4 <= y <= 11 and (abs(x - y) <= 1 or abs(x - (15 - y)) <= 1))


def keyboard(x, y):
    if 3 <= y <= 12 and 0 <= x <= 15:
        if y in (3, 12) or x in (0, 15):
            return (70, 70, 80, 255)
        if (y in (5, 7, 9) and x % 2 == 0 and 2 <= x <= 13) or (y == 10 and 4 <= x <= 11):
            return (40, 40, 50, 255)
        return (235, 235, 240, 255)
    return T


ico("warning.ico", warning)
ico("info.ico", info)
ico("question.ico", question)
ico("error.ico", error)
ico("keyboard.ico", keyboard)
