#!/usr/bin/env python3
"""Draws the logon area's small pictures (language flags, choice marks) as PNG files."""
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
