#!/usr/bin/env python3
"""Draws the logon area's small pictures (language flags, choice marks, the pictures of the
time-out and open-files windows) as PNG files."""
import struct
import zlib


def png(name, width, height, pixel):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


RED, WHITE, BLUE = (200, 16, 46, 255), (255, 255, 255, 255), (1, 33, 105, 255)
GREEN, YELLOW, GREY = (0, 140, 69, 255), (255, 196, 0, 255), (120, 120, 120, 255)
W, H = 30, 20


def english(x, y):
    if abs(x - W // 2) <= 1 or abs(y - H // 2) <= 1:
        return RED
    if abs(x - W // 2) <= 3 or abs(y - H // 2) <= 3:
        return WHITE
    return BLUE


png("flag-en.png", W, H, english)
png("flag-es.png", W, H, lambda x, y: YELLOW if H // 4 <= y < 3 * H // 4 else RED)
png("flag-it.png", W, H, lambda x, y: GREEN if x < W // 3 else WHITE if x < 2 * W // 3 else RED)
png("flag-pt.png", W, H, lambda x, y: GREEN if x < 2 * W // 5 else RED)


def mark(filled):
    def pixel(x, y):
        d = ((x - 11.5) ** 2 + (y - 11.5) ** 2) ** 0.5
        if 9 <= d <= 11:
            return GREY
        if filled and d <= 6:
            return (0, 120, 215, 255)
        return (255, 255, 255, 0)
    return pixel


png("choice-on.png", 24, 24, mark(True))
png("choice-off.png", 24, 24, mark(False))


def clamp(v):
    return max(0.0, min(1.0, v))


def blend(layers):
    """Paints (colour, coverage) layers over a transparent pixel, last on top."""
    r = g = b = a = 0.0
    for (cr, cg, cb, _), cover in layers:
        cover = clamp(cover)
        r, g, b = r * (1 - cover) + cr * cover, g * (1 - cover) + cg * cover, b * (1 - cover) + cb * cover
        a = a + cover * (1 - a)
    return (int(r), int(g), int(b), int(a * 255))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5


NAVY, FACE = (18, 64, 122, 255), (236, 243, 251, 255)


def clock(x, y):
    cx = cy = 23.5
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    return blend([
        (FACE, 20.5 - d),
        (NAVY, min(22.5 - d, d - 18.5)),
        (NAVY, 2.2 - segment_distance(x, y, cx, cy, cx, cy - 13)),
        (NAVY, 2.2 - segment_distance(x, y, cx, cy, cx + 9, cy + 4)),
        ((200, 16, 46, 255), 3 - d),
    ])


def locked_page(x, y):
    # A page with its top right corner folded, three lines of text and a padlock.
    inside = min(x - 7.5, 36.5 - x, y - 3.5, 44.5 - y, (25 - (x - y)) / 1.414)
    fold = min(x - 28.5, 11.5 - y, (25 - (x - y)) / 1.414)
    page = [(GREY, inside + 1.2), (WHITE, inside - 0.2), (GREY, fold + 1.2), (FACE, fold - 0.2)]
    lines = [(GREY, 0.9 - abs(y - ly)) for ly in (16, 22, 28) if 12 <= x <= 30]
    orange = (224, 120, 0, 255)
    body = min(x - 25.5, 43.5 - x, y - 31.5, 45.5 - y)
    shackle = ((x - 34.5) ** 2 + (y - 31.5) ** 2) ** 0.5
    lock = [(orange, min(1.6 - abs(shackle - 5.5), 32 - y)), (orange, body + 0.5)]
    return blend(page + lines + lock)


png("picture-timeout.png", 48, 48, clock)
png("picture-openfiles.png", 48, 48, locked_page)
