#!/usr/bin/env python3
"""Draws the program's small bitmap images (resize grips, menu icons, window
icons, menu and tab glyphs, the wait animation, the preference page icons, the
warning sign, the side bar's buttons, indicators and animations) as PNG and
GIF files into main/resources/images. The Quick Help pictures' captions are
rendered by rsvg-convert (Debian librsvg2-bin).
Plain Python, no imaging library: each image is a function of (x, y)
returning an RGBA tuple."""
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


def lzw_codes(indices, min_code_size):
    """GIF's variable-width LZW: yields (code, width) pairs."""
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    yield clear, width
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        yield table[prefix], width
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            # The decoder widens one code later than the encoder adds.
            if next_code - 1 == (1 << width) and width < 12:
                width += 1
        else:
            yield clear, width
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        prefix = (index,)
    if prefix:
        yield table[prefix], width
    yield end, width


def lzw_bytes(indices, min_code_size):
    out = bytearray()
    bits = 0
    nbits = 0
    for code, width in lzw_codes(indices, min_code_size):
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, width, height, frames, delay_cs):
    """An endlessly looping animated GIF. Each frame is a function of (x, y)
    returning an RGBA tuple; alpha 0 becomes the transparent colour."""
    palette = [(0, 0, 0)]  # index 0: transparent
    lookup = {}
    images = []
    for pixel in frames:
        indices = []
        for y in range(height):
            for x in range(width):
                r, g, b, a = pixel(x, y)
                if a == 0:
                    indices.append(0)
                    continue
                if (r, g, b) not in lookup:
                    lookup[(r, g, b)] = len(palette)
                    palette.append((r, g, b))
                indices.append(lookup[(r, g, b)])
        images.append(indices)
    assert len(palette) <= 256
    bits = max(1, (len(palette) - 1).bit_length())
    while len(palette) < (1 << bits):
        palette.append((0, 0, 0))
    min_code_size = max(2, bits)

    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for colour in palette:
        gif += bytes(colour)
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for indices in images:
        # Graphic control: restore to background, transparent index 0.
        gif += b"\x21\xF9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay_cs, 0) + b"\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        gif.append(min_code_size)
        data = lzw_bytes(indices, min_code_size)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            gif.append(len(block))
            gif += block
        gif.append(0)
    gif.append(0x3B)
    with open(path, "wb") as f:
        f.write(gif)


def hourglass(step, steps):
    """An hourglass whose sand runs from the upper bulb into the lower one;
    step 0 is full on top, step steps - 1 full below."""
    size = 32
    frame = (90, 60, 30, 255)
    glass = (215, 230, 240, 255)
    sand = (225, 170, 60, 255)
    outline = (70, 70, 70, 255)
    centre = (size - 1) / 2
    share = step / (steps - 1)

    def half_width(y):
        # Two bulbs meeting at a neck in the middle.
        d = abs(y - centre)
        return 1.5 + 10.0 * min(1.0, d / 11.0)

    def pixel(x, y):
        if y in (2, 3, 28, 29):
            return frame if 6 <= x <= 25 else CLEAR
        if not 4 <= y <= 27:
            return CLEAR
        w = half_width(y)
        dx = abs(x - centre)
        if dx > w + 1:
            return CLEAR
        if dx > w:
            return outline
        # Sand: the top bulb drains from its upper edge, the bottom one fills
        # from its floor; a thin stream runs through the neck while it flows.
        top_level = 5 + share * 11  # rows above this are empty
        bottom_level = 28 - share * 11  # rows from this one down are full
        if y < centre and y >= top_level:
            return sand
        if y > centre and y >= bottom_level:
            return sand
        if 0 < share < 1 and dx < 0.8 and y > centre - 2:
            return sand
        return glass
    return pixel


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


# Menu and tab glyphs, 16 x 16: each is a list of shapes drawn in order.
def disc(cx, cy, r, colour, ring=None):
    def hit(x, y):
        d = math.hypot(x - cx, y - cy)
        if ring is not None:
            return colour if r - ring <= d <= r else None
        return colour if d <= r else None
    return hit


def box(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x <= x1 and y0 <= y <= y1 else None


def tri(points, colour):
    (ax, ay), (bx, by), (cx, cy) = points

    def side(px, py, qx, qy, rx, ry):
        return (px - rx) * (qy - ry) - (qx - rx) * (py - ry)

    def hit(x, y):
        d1 = side(x + 0.5, y + 0.5, ax, ay, bx, by)
        d2 = side(x + 0.5, y + 0.5, bx, by, cx, cy)
        d3 = side(x + 0.5, y + 0.5, cx, cy, ax, ay)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return colour if not (neg and pos) else None
    return hit


def line(x0, y0, x1, y1, width, colour):
    def hit(x, y):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1
        t = max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / length2))
        d = math.hypot(x - (x0 + t * dx), y - (y0 + t * dy))
        return colour if d <= width / 2 else None
    return hit


def glyph(*shapes):
    def pixel(x, y):
        for shape in reversed(shapes):
            c = shape(x, y)
            if c is not None:
                return c + (255,)
        return CLEAR
    return pixel


GREEN, RED, BLUE, GREY, DIM = (40, 150, 60), (200, 40, 40), (40, 100, 190), (64, 64, 64), (105, 105, 105)
ORANGE, YELLOW, WHITE = (230, 130, 30), (240, 200, 40), (255, 255, 255)

GLYPHS = {
    "connection": glyph(line(2, 13, 7, 8, 2, GREEN), line(8, 7, 13, 2, 2, GREEN), box(6, 6, 9, 9, GREEN)),
    "disconnected": glyph(line(2, 13, 6, 9, 2, RED), line(9, 6, 13, 2, 2, RED), line(5, 5, 10, 10, 1, GREY)),
    "save": glyph(box(2, 2, 13, 13, DIM), box(4, 2, 11, 6, WHITE), box(4, 9, 11, 13, WHITE)),
    "save-as": glyph(box(2, 2, 13, 13, BLUE), box(4, 2, 11, 6, WHITE), box(5, 9, 10, 13, WHITE)),
    "exit": glyph(box(2, 2, 8, 13, GREY), tri([(9, 4), (15, 8), (9, 12)], RED)),
    "filament-dimgray": glyph(line(2, 12, 5, 4, 1.5, DIM), line(5, 4, 8, 12, 1.5, DIM), line(8, 12, 11, 4, 1.5, DIM),
                              line(11, 4, 14, 12, 1.5, DIM)),
    "cem": glyph(disc(8, 8, 6, DIM, 2), tri([(8, 5), (12, 8), (8, 11)], ORANGE)),
    "ionizer-settings": glyph(disc(8, 8, 6, BLUE, 2), disc(8, 8, 2, ORANGE)),
    "peak-tuning": glyph(line(1, 14, 6, 14, 1, GREY), line(6, 14, 8, 2, 1.5, BLUE), line(8, 2, 10, 14, 1.5, BLUE),
                         line(10, 14, 15, 14, 1, GREY)),
    "degas": glyph(box(3, 9, 12, 13, GREY), line(5, 2, 5, 7, 1.5, ORANGE), line(8, 1, 8, 7, 1.5, ORANGE),
                   line(11, 2, 11, 7, 1.5, ORANGE)),
    "refresh": glyph(disc(8, 8, 6, GREEN, 2), tri([(9, 0), (14, 3), (9, 6)], GREEN)),
    "reset": glyph(disc(8, 8, 6, ORANGE, 2), box(7, 1, 9, 8, ORANGE)),
    "run": glyph(tri([(3, 2), (14, 8), (3, 14)], GREEN)),
    "run-once": glyph(tri([(2, 2), (11, 8), (2, 14)], GREEN), box(12, 2, 14, 14, GREEN)),
    "stop": glyph(box(3, 3, 12, 12, RED)),
    "end": glyph(tri([(2, 2), (9, 8), (2, 14)], ORANGE), box(10, 2, 13, 14, RED)),
    "schedule": glyph(disc(8, 8, 7, GREY, 1.5), line(8, 8, 8, 3, 1.5, GREY), line(8, 8, 12, 10, 1.5, GREY)),
    "level-control": glyph(line(4, 1, 4, 14, 1, GREY), line(11, 1, 11, 14, 1, GREY), box(2, 4, 6, 7, BLUE),
                           box(9, 9, 13, 12, BLUE)),
    "insert-below-dimgray": glyph(box(2, 2, 13, 6, DIM), box(7, 8, 8, 15, DIM), box(4, 11, 11, 12, DIM)),
    "add-dimgray": glyph(box(7, 2, 8, 13, DIM), box(2, 7, 13, 8, DIM)),
    "minus-dimgray": glyph(box(2, 7, 13, 8, DIM)),
    "add-list-dimgray": glyph(box(1, 3, 8, 4, DIM), box(1, 7, 8, 8, DIM), box(1, 11, 8, 12, DIM),
                              box(11, 6, 12, 13, DIM), box(8, 9, 15, 10, DIM)),
    "manual-dimgray": glyph(box(2, 1, 13, 14, DIM), box(4, 3, 11, 12, WHITE), box(5, 5, 10, 5, DIM),
                            box(5, 8, 10, 8, DIM), box(5, 11, 8, 11, DIM)),
    "info-dimgray": glyph(disc(8, 8, 7, DIM), box(7, 7, 8, 12, WHITE), box(7, 4, 8, 5, WHITE)),
    "edit-dimgray": glyph(line(3, 12, 12, 3, 2.5, DIM), tri([(1, 15), (2, 11), (5, 14)], DIM)),
    "duplicate-dimgray": glyph(box(1, 1, 9, 9, DIM), box(3, 3, 7, 7, WHITE), box(6, 6, 14, 14, DIM)),
    "shift-up-dimgray": glyph(tri([(8, 2), (14, 9), (2, 9)], DIM), box(6, 9, 9, 14, DIM)),
    "shift-down-dimgray": glyph(tri([(8, 14), (14, 7), (2, 7)], DIM), box(6, 2, 9, 7, DIM)),
    "unavailable-dimgray": glyph(disc(8, 8, 6.5, DIM, 1.6), line(3.5, 12.5, 12.5, 3.5, 1.6, DIM)),
    "unavailable-orange": glyph(disc(8, 8, 6.5, ORANGE, 1.6), line(3.5, 12.5, 12.5, 3.5, 1.6, ORANGE)),
    "x-red": glyph(line(3, 3, 12, 12, 2.5, RED), line(12, 3, 3, 12, 2.5, RED)),
    "circled-start": glyph(disc(8, 8, 7, GREEN, 1.5), tri([(6, 4), (12, 8), (6, 12)], GREEN)),
    "moon": glyph(disc(8, 8, 6, BLUE), disc(11, 6, 5, WHITE)),
    "circled-stop": glyph(disc(8, 8, 7, RED, 1.5), box(5, 5, 10, 10, RED)),
    "heating-on": glyph(box(2, 11, 13, 13, GREY), line(5, 2, 5, 9, 1.5, RED), line(10, 2, 10, 9, 1.5, RED)),
    "heating-off": glyph(box(2, 11, 13, 13, GREY), line(5, 2, 5, 9, 1.5, BLUE), line(10, 2, 10, 9, 1.5, BLUE)),
    "hi-heating-on": glyph(box(2, 11, 13, 13, GREY), line(3, 2, 3, 9, 1.5, RED), line(8, 2, 8, 9, 1.5, RED),
                           line(12, 2, 12, 9, 1.5, RED)),
    "hi-heating-off": glyph(box(2, 11, 13, 13, GREY), line(3, 2, 3, 9, 1.5, BLUE), line(8, 2, 8, 9, 1.5, BLUE),
                            line(12, 2, 12, 9, 1.5, BLUE)),
    "network": glyph(box(6, 1, 9, 4, BLUE), box(1, 11, 4, 14, BLUE), box(11, 11, 14, 14, BLUE),
                     line(7.5, 4, 7.5, 8, 1, GREY), line(2.5, 8, 12.5, 8, 1, GREY), line(2.5, 8, 2.5, 11, 1, GREY),
                     line(12.5, 8, 12.5, 11, 1, GREY)),
    "status": glyph(box(2, 2, 13, 13, GREY), box(3, 3, 12, 12, WHITE), box(5, 5, 10, 6, GREEN),
                    box(5, 9, 10, 10, GREEN)),
    "chemistry-book": glyph(box(2, 1, 12, 14, BLUE), box(4, 3, 10, 5, WHITE), disc(7, 10, 2, YELLOW)),
    "console": glyph(box(1, 2, 14, 13, GREY), line(3, 5, 6, 8, 1, WHITE), line(6, 8, 3, 11, 1, WHITE),
                     box(8, 10, 12, 11, WHITE)),
    "ui-controls-quick-view-thumbnail": glyph(box(1, 3, 14, 12, GREY), box(2, 4, 13, 11, WHITE),
                                              disc(8, 8, 2.5, BLUE)),
    "connected": glyph(line(2, 13, 6, 9, 2, GREEN), line(9, 6, 13, 2, 2, GREEN), box(5, 5, 10, 10, GREEN)),
    "new": glyph(disc(8, 8, 6, YELLOW), box(7, 4, 9, 12, WHITE), box(4, 7, 12, 9, WHITE)),
    "circled-x-red": glyph(disc(8, 8, 7, RED, 1.5), line(5, 5, 11, 11, 1.5, RED), line(11, 5, 5, 11, 1.5, RED)),
    "search-dimgray": glyph(disc(6, 6, 4.5, DIM, 1.5), line(9, 9, 14, 14, 2, DIM)),
    "gear-dimgray": glyph(disc(7.5, 7.5, 4.2, DIM, 2.2),
                          *[line(7.5 + 4.5 * math.cos(a * math.pi / 4), 7.5 + 4.5 * math.sin(a * math.pi / 4),
                                 7.5 + 7 * math.cos(a * math.pi / 4), 7.5 + 7 * math.sin(a * math.pi / 4), 2.4, DIM)
                            for a in range(8)]),
    "electronics": glyph(box(3, 3, 12, 12, GREY), box(5, 5, 10, 10, BLUE), line(1, 5, 3, 5, 1, GREY),
                         line(1, 10, 3, 10, 1, GREY), line(12, 5, 14, 5, 1, GREY), line(12, 10, 14, 10, 1, GREY)),
    "triangle-left-dimgray": glyph(tri([(11, 3), (11, 13), (4, 8)], DIM)),
    "triangle-right-dimgray": glyph(tri([(5, 3), (5, 13), (12, 8)], DIM)),
    "triangle-right-blue": glyph(tri([(4, 2), (4, 14), (13, 8)], BLUE)),
    "tune": glyph(line(2, 4, 14, 4, 1, DIM), line(2, 11, 14, 11, 1, DIM), box(9, 2, 11, 6, DIM),
                  box(4, 9, 6, 13, DIM)),
    "import-jdx": glyph(box(5, 1, 14, 14, GREY), box(6, 2, 13, 13, WHITE), line(1, 8, 8, 8, 2, BLUE),
                        tri([(7, 5), (11, 8), (7, 11)], BLUE)),
    "full-scale": glyph(line(2, 2, 6, 2, 1.5, DIM), line(2, 2, 2, 6, 1.5, DIM), line(13, 13, 9, 13, 1.5, DIM),
                        line(13, 13, 13, 9, 1.5, DIM), line(3, 3, 12, 12, 1, DIM)),
    "custom-scale": glyph(box(2, 2, 13, 13, DIM), box(3, 3, 12, 12, WHITE), line(4, 11, 8, 5, 1.5, BLUE),
                          line(8, 5, 11, 9, 1.5, BLUE)),
    "clipboard": glyph(box(3, 2, 12, 14, GREY), box(4, 4, 11, 13, WHITE), box(6, 1, 9, 3, GREY),
                       box(5, 6, 10, 6, GREY), box(5, 9, 10, 9, GREY)),
    "file": glyph(box(3, 1, 12, 14, GREY), box(4, 2, 11, 13, WHITE), box(5, 5, 10, 5, GREY), box(5, 8, 10, 8, GREY)),
    "file-info": glyph(box(3, 1, 12, 14, GREY), box(4, 2, 11, 13, WHITE), disc(8, 5, 1, BLUE), box(7, 7, 8, 11, BLUE)),
    "multiple-choice": glyph(box(2, 2, 5, 5, GREEN), box(7, 3, 13, 4, GREY), box(2, 7, 5, 10, GREY),
                             box(3, 8, 4, 9, WHITE), box(7, 8, 13, 9, GREY), box(2, 12, 5, 15, GREEN),
                             box(7, 13, 13, 14, GREY)),
}


BLACK = (0, 0, 0, 255)


def segment_distance(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy))


def plot_icon(x, y):
    # Two axes and a rising, wavy trend.
    if 4 <= x <= 5 and 3 <= y <= 28 or 27 <= y <= 28 and 4 <= x <= 29:
        return BLACK
    points = [(8, 23), (13, 14), (18, 19), (23, 8), (28, 11)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if segment_distance(x, y, x0, y0, x1, y1) <= 1.2:
            return BLACK
    return CLEAR


def alarm_icon(x, y):
    # A bell: a dome widening into a rim, with a clapper below.
    cx = 15.5
    if 5 <= y <= 22:
        half = 4.5 + 7.5 * ((y - 5) / 17.0) ** 1.5
        if abs(x - cx) <= half:
            return BLACK
    if 22 <= y <= 24 and abs(x - cx) <= 13:
        return BLACK
    if math.hypot(x - cx, y - 26.5) <= 2.6:
        return BLACK
    if 2 <= y <= 4 and abs(x - cx) <= 1.5:
        return BLACK
    return CLEAR


DIGITS = {
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
}


def binary_icon(x, y):
    # Two rows of binary digits.
    rows = ["101", "010"]
    for r, text in enumerate(rows):
        for c, digit in enumerate(text):
            gx, gy = x - (3 + c * 9), y - (4 + r * 13)
            if 0 <= gx < 6 and 0 <= gy < 10 and DIGITS[digit][gy // 2][gx // 2] == "1":
                return BLACK
    return CLEAR


def tools_icon(x, y):
    # A wrench: a diagonal handle ending in an open ring.
    if segment_distance(x, y, 6, 26, 19, 13) <= 2.2:
        return BLACK
    r = math.hypot(x - 22, y - 10)
    if 4 <= r <= 8 and not (x - 22 > 0 and y - 10 < 0 and abs((x - 22) + (y - 10)) < 3.5):
        return BLACK
    return CLEAR


def warning_sign(x, y):
    """A yellow triangle with a dark border and an exclamation mark, 32 x 32."""
    t = (y - 2) / 27.0
    half = t * 14.5
    dx = abs(x + 0.5 - 16)
    if not (0 <= t <= 1 and dx <= half):
        return CLEAR
    if dx > half - 2.2 or y >= 27:
        return (150, 100, 0, 255)
    if 14 <= x <= 17 and (11 <= y <= 21 or 23 <= y <= 25):
        return (20, 20, 20, 255)
    return (250, 200, 30, 255)


# The side bar's images: the 16-unit glyphs drawn large on the dark strip.
def scaled(pixel16, size, samples=4):
    """A 16 x 16 glyph drawn at size x size, smoothed by supersampling."""
    def pixel(x, y):
        acc = [0, 0, 0, 0]
        for i in range(samples):
            for j in range(samples):
                u = (x + (i + 0.5) / samples) * 16.0 / size - 0.5
                v = (y + (j + 0.5) / samples) * 16.0 / size - 0.5
                r, g, b, a = pixel16(u, v)
                acc[0] += r * a
                acc[1] += g * a
                acc[2] += b * a
                acc[3] += a
        if acc[3] == 0:
            return CLEAR
        n = samples * samples
        return (int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(acc[3] / n))
    return pixel


LIGHT, OFFWHITE, DISABLED = (200, 200, 200), (235, 235, 225), (120, 120, 120)
LED_GREEN, LED_OFF = (60, 220, 80), (90, 90, 95)
LED_IDLE = (70, 130, 220)


def speaker(colour):
    return [box(2, 6, 5, 10, colour), tri([(4, 6), (9, 2), (9, 14)], colour), tri([(4, 10), (9, 2), (9, 14)], colour)]


def alarm_bell(colour):
    def hit(x, y):
        return colour if alarm_icon(int(round(x * 2)), int(round(y * 2))) != CLEAR else None
    return hit


SIDEBAR = {
    # name: (size, glyph)
    "run": (64, glyph(tri([(3, 2), (14, 8), (3, 14)], GREEN))),
    "run-once": (48, glyph(tri([(2, 2), (11, 8), (2, 14)], GREEN), box(12, 2, 14, 14, GREEN))),
    "stop": (64, glyph(box(3, 3, 12, 12, RED))),
    "end": (48, glyph(tri([(2, 2), (9, 8), (2, 14)], ORANGE), box(10, 2, 13, 14, RED))),
    "ending": (48, glyph(tri([(2, 2), (9, 8), (2, 14)], YELLOW), box(10, 2, 13, 14, RED))),
    "pause": (64, glyph(box(3, 2, 6, 13, BLUE), box(9, 2, 12, 13, BLUE))),
    "resume-run": (64, glyph(box(2, 2, 4, 13, BLUE), tri([(6, 2), (14, 8), (6, 14)], GREEN))),
    "led-on": (28, glyph(disc(7.5, 7.5, 6.5, LED_GREEN), disc(5.5, 5.5, 1.5, WHITE))),
    "led-off": (28, glyph(disc(7.5, 7.5, 6.5, LED_OFF), disc(7.5, 7.5, 6.5, GREY, 1))),
    # The HYV panel's system-mode LEDs: sleep, baking and not applicable.
    "led-idle": (28, glyph(disc(7.5, 7.5, 6.5, LED_IDLE), disc(5.5, 5.5, 1.5, WHITE))),
    "led-orange": (28, glyph(disc(7.5, 7.5, 6.5, ORANGE), disc(5.5, 5.5, 1.5, WHITE))),
    "led-na": (28, glyph(disc(7.5, 7.5, 6.5, LED_OFF), disc(7.5, 7.5, 6.5, GREY, 1), line(4, 11, 11, 4, 1.5, GREY))),
    # The HYV status pane's further LEDs: a lighter off for its light form, and a fault.
    "led-off-2": (28, glyph(disc(7.5, 7.5, 6.5, (170, 170, 175)), disc(7.5, 7.5, 6.5, GREY, 1))),
    "led-red": (28, glyph(disc(7.5, 7.5, 6.5, RED), disc(5.5, 5.5, 1.5, WHITE))),
    "alarm-lit-orange": (32, glyph(alarm_bell(ORANGE))),
    "alarm-unlit-active": (32, glyph(alarm_bell(OFFWHITE))),
    "alarm-unlit-disabled": (32, glyph(alarm_bell(DISABLED))),
    "audio-offwhite": (32, glyph(*speaker(OFFWHITE), line(11, 5, 12, 8, 1, OFFWHITE), line(12, 8, 11, 11, 1, OFFWHITE),
                                 line(13, 3, 14.5, 8, 1, OFFWHITE), line(14.5, 8, 13, 13, 1, OFFWHITE))),
    "audio-disabledgray": (32, glyph(*speaker(DISABLED), line(11, 5, 12, 8, 1, DISABLED),
                                     line(12, 8, 11, 11, 1, DISABLED))),
    "mute-offwhite": (32, glyph(*speaker(OFFWHITE), line(10, 5, 15, 11, 1.5, RED), line(15, 5, 10, 11, 1.5, RED))),
    "mute-disabledgray": (32, glyph(*speaker(DISABLED), line(10, 5, 15, 11, 1.5, DISABLED),
                                    line(15, 5, 10, 11, 1.5, DISABLED))),
    "connected-text": (48, glyph(disc(7.5, 7.5, 7.5, GREEN, 1), line(3, 12, 6, 9, 1.5, LIGHT),
                                 line(9, 6, 12, 3, 1.5, LIGHT), box(5, 5, 10, 10, LIGHT))),
    "disconnected-text": (48, glyph(disc(7.5, 7.5, 7.5, DISABLED, 1), line(3, 12, 6, 9, 1.5, LIGHT),
                                    line(9, 6, 12, 3, 1.5, LIGHT), line(5, 5, 10, 10, 1, RED))),
    "help-white": (32, glyph(disc(7.5, 7.5, 7, WHITE, 1.2), line(5.5, 5, 7.5, 3.5, 1.3, WHITE),
                             line(7.5, 3.5, 10, 5, 1.3, WHITE), line(10, 5, 7.5, 8, 1.3, WHITE),
                             line(7.5, 8, 7.5, 9.5, 1.3, WHITE), disc(7.5, 11.7, 0.9, WHITE))),
    "KVB-logo-lightgray": (60, glyph(line(1, 5, 1, 11, 1, LIGHT), line(1, 8, 4, 5, 1, LIGHT), line(1, 8, 4, 11, 1, LIGHT),
                                     line(5.5, 5, 7.5, 11, 1, LIGHT), line(7.5, 11, 9.5, 5, 1, LIGHT),
                                     line(11, 5, 11, 11, 1, LIGHT), disc(12.5, 6.5, 1.7, LIGHT, 1),
                                     disc(12.7, 9.5, 1.7, LIGHT, 1))),
}


def title_images():
    """The about box's title strip: a soft blue band and the maker's glyph on it."""
    logo = SIDEBAR["KVB-logo-lightgray"][1]

    def dark_logo(u, v):
        a = logo(u, v)[3]
        return (30, 60, 110, a) if a else CLEAR

    def band(x, y):
        share = y / 63.0
        return (int(214 + 30 * share), int(226 + 22 * share), int(240 + 12 * share), 255)
    return {"KVB-logo-title": (64, 64, scaled(dark_logo, 64)), "KVB-title-bg": (4, 64, band)}


def blend(colour, share):
    """colour faded toward the side bar's background by share (0 none, 1 all)."""
    bg = (64, 64, 68)
    return tuple(int(c + (b - c) * share) for c, b in zip(colour, bg))


def animations():
    """The run panel's three looping animations, 64 or 48 pixels, 8 frames."""
    frames = 8
    fades = [abs(math.sin(math.pi * i / frames)) * 0.7 for i in range(frames)]
    pausing = [scaled(glyph(box(3, 2, 6, 13, blend(BLUE, f)), box(9, 2, 12, 13, blend(BLUE, f))), 64, 1) for f in fades]
    resume = [scaled(glyph(box(2, 2, 4, 13, BLUE), tri([(6, 2), (14, 8), (6, 14)], blend(GREEN, f))), 64, 1)
              for f in fades]
    ending = [scaled(glyph(tri([(2, 2), (9, 8), (2, 14)], blend(ORANGE, f)), box(10, 2, 13, 14, RED)), 48, 1)
              for f in fades]
    # The HYV panel's LED while the analyzer changes mode: a green pulse.
    led = [scaled(glyph(disc(7.5, 7.5, 6.5, blend(LED_GREEN, f)), disc(5.5, 5.5, 1.5, WHITE)), 28, 1) for f in fades]
    # The HYV status pane's error and warning LEDs: a red and an orange pulse.
    red = [scaled(glyph(disc(7.5, 7.5, 6.5, blend(RED, f)), disc(5.5, 5.5, 1.5, WHITE)), 28, 1) for f in fades]
    orange = [scaled(glyph(disc(7.5, 7.5, 6.5, blend(ORANGE, f)), disc(5.5, 5.5, 1.5, WHITE)), 28, 1) for f in fades]
    return {"ani-pausing": (64, pausing), "ani-resume-run": (64, resume), "ani-ending": (48, ending),
            "led-green-ani": (28, led), "led-red-ani": (28, red), "led-orange-ani": (28, orange)}

def three_dots(lit):
    """The HYV dock's capture mark: three green dots, the lit one full and the
    others faded, on a transparent ground (24 x 8)."""
    def pixel(x, y):
        for i in range(3):
            cx = 4 + 8 * i
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - 4) ** 2 <= 9:
                return GREEN + (255,) if i == lit else (140, 200, 150, 255)
        return (0, 0, 0, 0)
    return pixel


def tinted(pixel, shade):
    # The same shape in another grey.
    def tint(x, y):
        c = pixel(x, y)
        return (shade, shade, shade, c[3]) if c[3] else c
    return tint


def window_frame(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1 and (x in (x0, x1) or y in (y0, y1, y0 + 1))


def dock_left(x, y):
    # A window with its left part filled: dock into the main window.
    if window_frame(x, y, 1, 2, 14, 13) or (2 <= x <= 6 and 4 <= y <= 12):
        return DIM + (255,)
    return CLEAR


def undock(x, y):
    # A small window lifted out of a larger one.
    if window_frame(x, y, 1, 5, 10, 14):
        return DIM + (255,)
    if window_frame(x, y, 6, 1, 15, 10) or (7 <= x <= 14 and 3 <= y <= 9):
        return GREY + (255,)
    return CLEAR


def logo(x, y):
    # The placeholder's logo: a light grey ring around three spectrum peaks.
    size = 200
    c = (size - 1) / 2
    r = math.hypot(x - c, y - c)
    shade = (215, 215, 215, 255)
    if 86 <= r <= 96:
        return shade
    for px, top in ((62, 110), (100, 50), (138, 80)):
        if abs(x - px) <= 5 and top <= y <= 140:
            return shade
    if 142 <= y <= 148 and 45 <= x <= 155:
        return shade
    return CLEAR


def quick_view(hyv):
    """The Quick Help picture: the side bar's controls on the dark strip beside
    a light window, 320 x 400; in HYV mode the system-mode LED heads the strip."""
    width, height, strip = 320, 400, 96
    controls = [("run", 64), ("run-once", 48), ("stop", 64), ("end", 48)]
    if hyv:
        controls.insert(0, ("led-on", 28))
    placed = []
    top = 24
    for name, size in controls:
        placed.append((top, (strip - size) // 2, size, scaled(SIDEBAR[name][1], size, 2)))
        top += size + 16

    def pixel(x, y):
        if x >= strip:
            frame = x in (strip + 12, width - 13) or y in (24, height - 25)
            inside = strip + 12 <= x <= width - 13 and 24 <= y <= height - 25
            if frame and inside:
                return (160, 160, 165, 255)
            return (245, 245, 245, 255) if inside else (225, 225, 228, 255)
        for y0, x0, size, glyph_pixel in placed:
            if y0 <= y < y0 + size and x0 <= x < x0 + size:
                r, g, b, a = glyph_pixel(x - x0, y - y0)
                if a:
                    return (int((r * a + 64 * (255 - a)) / 255), int((g * a + 64 * (255 - a)) / 255),
                            int((b * a + 68 * (255 - a)) / 255), 255)
        return (64, 64, 68, 255)
    return width, height, pixel


def quick_view_labels(hyv):
    """The Quick Help picture's captions: one beside each button of the strip,
    at the button's centre, and the panel's caption; as quick_view places them."""
    controls = [("Run", 64), ("Run Once", 48), ("Stop Now", 64), ("Stop at the End", 48)]
    if hyv:
        controls.insert(0, ("HYV System Mode", 28))
    labels = []
    top = 24
    for text, size in controls:
        labels.append((text, top + size // 2))
        top += size + 16
    return labels


def label_quick_view(path, hyv):
    """Writes the captions onto the Quick Help picture: the base picture and
    the text go through an SVG that rsvg-convert (Debian librsvg2-bin) renders."""
    import base64
    import shutil
    import subprocess
    tool = shutil.which("rsvg-convert")
    if not tool:
        raise SystemExit("draw_images.py: the Quick Help captions need rsvg-convert (librsvg2-bin)")
    with open(path, "rb") as f:
        base = base64.b64encode(f.read()).decode("ascii")
    text = []
    for caption, y in quick_view_labels(hyv):
        text.append(f'<path d="M 100 {y} l 10 -5 v 10 z" fill="#404044"/>'
                    f'<text x="116" y="{y + 5}">{caption}</text>')
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="320" height="400">'
           f'<image width="320" height="400" href="data:image/png;base64,{base}"/>'
           '<g font-family="DejaVu Sans" font-size="14" fill="#202024">' + "".join(text) + '</g>'
           '<text x="208" y="356" text-anchor="middle" font-family="DejaVu Sans" font-size="12" '
           'fill="#505055">Steps, plots and tables</text>'
           '<text x="208" y="371" text-anchor="middle" font-family="DejaVu Sans" font-size="12" '
           'fill="#505055">of the run</text></svg>')
    subprocess.run([tool, "--format=png", "--output=" + path], input=svg.encode("utf-8"), check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, hyv in (("ui-controls-quick-view", False), ("hyv-ui-controls-quick-view", True)):
        width, height, pixel = quick_view(hyv)
        write_png(os.path.join(OUT, name + ".png"), width, height, pixel)
        label_quick_view(os.path.join(OUT, name + ".png"), hyv)
    write_png(os.path.join(OUT, "v-resize-handle.png"), 4, 20, grip(True))
    write_png(os.path.join(OUT, "h-resize-handle.png"), 20, 4, grip(False))
    write_png(os.path.join(OUT, "menu-darkgray.png"), 16, 16, menu(64))
    write_png(os.path.join(OUT, "menu-dimgray.png"), 16, 16, menu(105))
    write_png(os.path.join(OUT, "vapomon.png"), 32, 32, spectrum_icon((30, 110, 190)))
    write_png(os.path.join(OUT, "hyvmon.png"), 32, 32, spectrum_icon((30, 150, 90)))
    write_png(os.path.join(OUT, "analog-scan.png"), 32, 32, spectrum_icon((30, 110, 190)))
    write_png(os.path.join(OUT, "hyv.png"), 32, 32, spectrum_icon((30, 150, 90)))
    for name, pixel in GLYPHS.items():
        write_png(os.path.join(OUT, name + ".png"), 16, 16, pixel)
    write_png(os.path.join(OUT, "plot-black.png"), 32, 32, plot_icon)
    write_png(os.path.join(OUT, "alarm-black.png"), 32, 32, alarm_icon)
    write_png(os.path.join(OUT, "binary-black.png"), 32, 32, binary_icon)
    write_png(os.path.join(OUT, "tools-black.png"), 32, 32, tools_icon)
    write_png(os.path.join(OUT, "wrench.png"), 32, 32, tinted(tools_icon, 90))
    write_png(os.path.join(OUT, "warning.png"), 32, 32, warning_sign)
    write_png(os.path.join(OUT, "alarm-dimgray.png"), 32, 32, tinted(alarm_icon, 105))
    write_png(os.path.join(OUT, "dock-left.png"), 16, 16, dock_left)
    write_png(os.path.join(OUT, "undock.png"), 16, 16, undock)
    write_png(os.path.join(OUT, "KVB-logo-lightergray.png"), 200, 200, logo)
    steps = 8
    write_gif(os.path.join(OUT, "ani-hourglass.gif"), 32, 32,
              [hourglass(i, steps) for i in range(steps)], 15)
    for name, (size, pixel) in SIDEBAR.items():
        write_png(os.path.join(OUT, name + ".png"), size, size, scaled(pixel, size))
    for name, (width, height, pixel) in title_images().items():
        write_png(os.path.join(OUT, name + ".png"), width, height, pixel)
    for name, (size, frames) in animations().items():
        write_gif(os.path.join(OUT, name + ".gif"), size, size, frames, 12)
    write_gif(os.path.join(OUT, "animated-3dots-green.gif"), 24, 8, [three_dots(i) for i in range(3)], 30)


if __name__ == "__main__":
    main()
