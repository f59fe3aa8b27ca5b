#!/usr/bin/env python3
"""Draws the library view's PNG pictures (the project's own artwork): the row marks, the
pictures shown over an empty list and the drag pictures.
Usage: make-view-artwork.py OUTPUT-FOLDER. Needs only the Python standard library."""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "artwork", os.path.join(HERE, "..", "..", "..", "..", "core", "ui", "resources", "make-artwork.py"))
artwork = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(artwork)
Canvas = artwork.Canvas

GOLD, GREY, BLUE, DARK, WHITE = artwork.GOLD, artwork.GREY, artwork.BLUE, artwork.DARK, artwork.WHITE
GREEN = (40, 150, 70, 255)
LIGHT = (200, 205, 215, 255)
PAPER = (245, 245, 240, 255)


def star(c, cx, cy, r, colour, hollow=False):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    if hollow:
        for i in range(10):
            x0, y0 = pts[i]
            x1, y1 = pts[(i + 1) % 10]
            c.line(x0, y0, x1, y1, colour, t=1.2)
        return
    for y in range(c.h):
        for x in range(c.w):
            px, py, inside = x + 0.5, y + 0.5, False
            for i in range(10):
                x0, y0 = pts[i]
                x1, y1 = pts[(i + 1) % 10]
                if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                c.put(x, y, colour)


def lock(c, s, colour):
    k = s / 16.0
    c.disc(8 * k, 6 * k, 4.5 * k, colour, inner=3 * k)
    c.rect(0, int(6 * k), c.w, int(8 * k), (0, 0, 0, 0))
    c.rect(int(3 * k), int(7 * k), int(13 * k), int(15 * k), colour)
    c.rect(int(7 * k), int(9 * k), int(9 * k), int(13 * k), WHITE)


def document(c, x0, y0, w, h):
    c.rect(x0, y0, x0 + w, y0 + h, PAPER)
    c.frame(x0, y0, x0 + w, y0 + h, DARK, 2)
    for i in range(3):
        c.rect(x0 + 6, y0 + 10 + i * 7, x0 + w - 6, y0 + 12 + i * 7, LIGHT)


def folder(c, x0, y0, w, h, colour):
    c.rect(x0, y0, x0 + w // 3, y0 + h // 6, colour)
    c.rect(x0, y0 + h // 8, x0 + w, y0 + h, colour)


def pictures(out):
    def save(name, w, h, fn):
        c = Canvas(w, h)
        fn(c)
        c.png(os.path.join(out, name + ".png"))

    save("mark-favourite", 16, 16, lambda c: star(c, 8, 8.5, 7.5, GOLD))
    save("mark-not-favourite", 16, 16, lambda c: star(c, 8, 8.5, 7, LIGHT, hollow=True))
    save("mark-encrypted", 16, 16, lambda c: lock(c, 16, GREEN))
    save("empty-folder", 96, 96, lambda c: folder(c, 8, 16, 80, 64, LIGHT))
    save("empty-favourites", 96, 96, lambda c: star(c, 48, 50, 40, LIGHT))

    def home(c):
        for y in range(14, 50):
            half = (y - 14) * 40 // 36
            c.rect(48 - half, y, 48 + half, y + 1, LIGHT)
        c.rect(20, 48, 76, 86, LIGHT)
        c.rect(42, 62, 54, 86, WHITE)
    save("empty-home", 96, 96, home)

    def search(c):
        c.disc(40, 40, 26, LIGHT, inner=18)
        c.line(60, 60, 84, 84, LIGHT, t=10)
    save("empty-search", 96, 96, search)

    def cloud(c):
        for cx, cy, r in ((34, 56, 18), (54, 44, 22), (72, 58, 16)):
            c.disc(cx, cy, r, LIGHT)
        c.rect(34, 58, 72, 74, LIGHT)
    save("empty-cloud-providers", 96, 96, cloud)

    save("drag-one", 48, 48, lambda c: document(c, 10, 4, 28, 40))

    def many(c):
        document(c, 16, 2, 26, 34)
        document(c, 10, 7, 26, 34)
        document(c, 4, 12, 26, 34)
    save("drag-many", 48, 48, many)


if __name__ == "__main__":
    pictures(sys.argv[1] if len(sys.argv) > 1 else HERE)
