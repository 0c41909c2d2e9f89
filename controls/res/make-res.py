#!/usr/bin/env python3
# Makes the controls library's own pictures and sounds (kept in this folder;
# run again only to change them): the notifier panel (107), its three close
# images (104) and the four alert sounds (108-111).
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from resimage import bmp24, mix
import math
import struct


def panel(x, y, w=201, h=116):
    if x == 0 or y == 0 or x == w - 1 or y == h - 1:
        return (76, 110, 160)
    if y < 26:
        return mix((170, 200, 240), (120, 160, 220), y / 25)
    if y == 26:
        return (110, 150, 210)
    return mix((246, 250, 255), (214, 228, 248), (y - 27) / (h - 28))


def close(x, y):
    i, cx = divmod(x, 18)
    base = [(200, 210, 230), (250, 120, 90), (200, 60, 40)][i]
    if cx in (0, 17) or y in (0, 17):
        return (255, 0, 255)
    if abs(cx - y) <= 1 and 4 <= y <= 13 or abs(cx - (17 - y)) <= 1 and 4 <= y <= 13:
        return (255, 255, 255)
    return base


def wav(path, freqs, ms=160, rate=8000):
    n = rate * ms // 1000
    data = bytes(
        128 + int(90 * math.sin(2 * math.pi * freqs[(k * len(freqs)) // n] * k / rate) * (1 - k / n))
        for k in range(n))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


bmp24("msgwnd.bmp", 201, 116, panel)
bmp24("msgclose.bmp", 54, 18, close)
wav("alert0.wav", [660])
wav("alert1.wav", [880, 1320])
wav("alert2.wav", [1040, 780])
wav("alert3.wav", [520, 660, 780])
