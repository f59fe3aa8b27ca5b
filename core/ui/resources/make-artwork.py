#!/usr/bin/env python3
"""Draws the small PNG pictures of the report dialogs (the project's own artwork).
Usage: make-artwork.py OUTPUT-FOLDER. Needs only the Python standard library."""
import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def disc(self, cx, cy, r, c, inner=0):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if inner <= d <= r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, t=2.0):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                L = dx * dx + dy * dy
                u = 0 if L == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / L))
                if math.hypot(px - (x0 + u * dx), py - (y0 + u * dy)) <= t / 2:
                    self.put(x, y, c)

    def png(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


BLUE = (40, 90, 200, 255)
DARK = (50, 50, 60, 255)
GREEN = (40, 160, 60, 255)
RED = (210, 40, 30, 255)
GOLD = (220, 170, 30, 255)
GREY = (150, 150, 160, 255)
WHITE = (255, 255, 255, 255)


def draw(name, size, fn, out):
    c = Canvas(size, size)
    fn(c)
    c.png(os.path.join(out, name + ".png"))


def encrypt(c):
    c.disc(16, 11, 8, GREY, inner=5)
    c.rect(0, 12, 32, 16, (0, 0, 0, 0))
    c.rect(8, 11, 11, 16, GREY)
    c.rect(21, 11, 24, 16, GREY)
    c.rect(6, 15, 26, 30, GOLD)
    c.frame(6, 15, 26, 30, DARK)
    c.disc(16, 21, 2.5, DARK)
    c.rect(15, 22, 17, 27, DARK)


def decrypt(c):
    c.disc(10, 9, 7, GREY, inner=4)
    c.rect(0, 10, 32, 16, (0, 0, 0, 0))
    c.rect(3, 9, 6, 12, GREY)
    c.rect(14, 9, 17, 16, GREY)
    c.rect(10, 15, 30, 30, GOLD)
    c.frame(10, 15, 30, 30, DARK)
    c.disc(20, 21, 2.5, DARK)
    c.rect(19, 22, 21, 27, DARK)


def sfx(c):
    c.rect(4, 10, 28, 29, (190, 140, 80, 255))
    c.frame(4, 10, 28, 29, DARK)
    c.line(4, 10, 10, 3, DARK, 1.5)
    c.line(28, 10, 22, 3, DARK, 1.5)
    c.line(10, 3, 22, 3, DARK, 1.5)
    c.line(10, 20, 16, 14, GREEN, 3)
    c.line(16, 14, 22, 20, GREEN, 3)
    c.rect(15, 15, 18, 26, GREEN)


def zipfile(c):
    c.rect(6, 3, 26, 30, (230, 230, 235, 255))
    c.frame(6, 3, 26, 30, DARK)
    for y in range(4, 20, 2):
        c.rect(15 if y % 4 else 17, y, 17 if y % 4 else 19, y + 1, DARK)
    c.rect(13, 20, 21, 27, GOLD)
    c.frame(13, 20, 21, 27, DARK)


def changepw(c):
    c.disc(10, 16, 7, GOLD, inner=0)
    c.disc(10, 16, 2.5, (0, 0, 0, 0))
    c.rect(16, 14, 30, 18, GOLD)
    c.rect(24, 18, 27, 23, GOLD)
    c.rect(28, 18, 30, 21, GOLD)


def email(c):
    c.rect(3, 8, 29, 25, WHITE)
    c.frame(3, 8, 29, 25, BLUE)
    c.line(3, 8, 16, 18, BLUE, 2)
    c.line(29, 8, 16, 18, BLUE, 2)


def shred(c):
    c.rect(7, 2, 25, 14, WHITE)
    c.frame(7, 2, 25, 14, DARK)
    c.rect(3, 13, 29, 19, GREY)
    c.frame(3, 13, 29, 19, DARK)
    for x in range(8, 25, 4):
        c.rect(x, 19, x + 2, 30, WHITE)
        c.frame(x, 19, x + 2, 30, DARK)


def library(c):
    c.rect(3, 9, 29, 28, GOLD)
    c.rect(3, 6, 13, 10, GOLD)
    c.frame(3, 9, 29, 28, DARK)
    c.rect(5, 13, 27, 26, (245, 210, 90, 255))


def ok(c):
    c.disc(16, 16, 15, GREEN)
    c.line(8, 16, 14, 22, WHITE, 3.5)
    c.line(14, 22, 24, 10, WHITE, 3.5)


def fail(c):
    c.disc(16, 16, 15, RED)
    c.line(10, 10, 22, 22, WHITE, 3.5)
    c.line(22, 10, 10, 22, WHITE, 3.5)


def btn_close(c):
    c.line(3, 3, 13, 13, RED, 2.5)
    c.line(13, 3, 3, 13, RED, 2.5)


def btn_report(c):
    c.rect(3, 1, 13, 15, WHITE)
    c.frame(3, 1, 13, 15, DARK)
    for y in (4, 7, 10):
        c.rect(5, y, 11, y + 1, BLUE)


def btn_open(c):
    c.rect(1, 4, 15, 14, GOLD)
    c.rect(1, 2, 7, 5, GOLD)
    c.frame(1, 4, 15, 14, DARK)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, size, fn in [
        ("kind-encrypt", 32, encrypt), ("kind-decrypt", 32, decrypt), ("kind-sfx", 32, sfx),
        ("kind-zip", 32, zipfile), ("kind-change-password", 32, changepw),
        ("kind-email", 32, email), ("kind-shred", 32, shred), ("kind-library", 32, library),
        ("result-ok", 32, ok), ("result-failed", 32, fail),
        ("button-close", 16, btn_close), ("button-view-report", 16, btn_report),
        ("button-open-location", 16, btn_open),
    ]:
        draw(name, size, fn, out)


if __name__ == "__main__":
    main()
