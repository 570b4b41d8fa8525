#!/usr/bin/env python3
"""Draws the program's small bitmap images (resize grips, menu icons, window
icons) as PNG files into main/resources/images. Plain Python, no imaging
library: each image is a function of (x, y) returning an RGBA tuple."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "main", "resources", "images")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


CLEAR = (0, 0, 0, 0)


def grip(vertical):
    # Three dots along the handle.
    def pixel(x, y):
        along, across = (y, x) if vertical else (x, y)
        if across in (1, 2) and along in (4, 5, 9, 10, 14, 15):
            return (120, 120, 120, 255)
        return CLEAR
    return pixel


def menu(shade):
    # Three horizontal bars.
    def pixel(x, y):
        if 3 <= x <= 12 and y in (3, 4, 7, 8, 11, 12):
            return (shade, shade, shade, 255)
        return CLEAR
    return pixel


def spectrum_icon(colour):
    # A round badge with three peaks of a mass spectrum.
    size = 32
    peaks = [(9, 20), (16, 10), (23, 16)]

    def pixel(x, y):
        cx = cy = (size - 1) / 2
        r = math.hypot(x - cx, y - cy)
        if r > 15.5:
            return CLEAR
        if r > 14:
            return (40, 40, 40, 255)
        for px, top in peaks:
            if abs(x - px) <= 1 and top <= y <= 25:
                return (255, 255, 255, 255)
        if 26 <= y <= 27 and 6 <= x <= 26:
            return (255, 255, 255, 255)
        return colour + (255,)
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "v-resize-handle.png"), 4, 20, grip(True))
    write_png(os.path.join(OUT, "h-resize-handle.png"), 20, 4, grip(False))
    write_png(os.path.join(OUT, "menu-darkgray.png"), 16, 16, menu(64))
    write_png(os.path.join(OUT, "menu-dimgray.png"), 16, 16, menu(105))
    write_png(os.path.join(OUT, "vapomon.png"), 32, 32, spectrum_icon((30, 110, 190)))
    write_png(os.path.join(OUT, "hyvmon.png"), 32, 32, spectrum_icon((30, 150, 90)))


if __name__ == "__main__":
    main()
