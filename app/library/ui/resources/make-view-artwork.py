#!/usr/bin/env python3
"""Draws the library view's PNG pictures (the project's own artwork): the row marks, the
pictures shown over an empty list, the drag pictures and the folder tree's image strips.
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


TREE_IMAGES = 145
FOLDER_COLOURS = [
    (232, 184, 72, 255), (92, 142, 214, 255), (96, 176, 96, 255), (214, 92, 92, 255),
    (156, 112, 200, 255), (72, 178, 178, 255), (236, 140, 60, 255), (150, 150, 160, 255),
    (200, 96, 160, 255), (120, 150, 60, 255), (70, 100, 160, 255), (170, 120, 80, 255),
]


def tree_image(i, w, h):
    """Image i of the folder tree: 0 Home, 1 a folder, 2 Favourites, 3 Documents, 144 the
    cloud providers, the others folders in twelve colours with twelve small emblems."""
    c = Canvas(w, h)
    top = (h - w) // 2 + 1  # the pictures are square-ish, centred in a taller cell
    s = w / 16.0
    if i == 0:
        for y in range(int(1 * s), int(8 * s)):
            half = int((y - 1 * s) * 7 * s / (7 * s))
            c.rect(int(8 * s) - half, top + y, int(8 * s) + half, top + y + 1, BLUE)
        c.rect(int(3 * s), top + int(8 * s), int(13 * s), top + int(15 * s), BLUE)
        c.rect(int(7 * s), top + int(10 * s), int(9 * s), top + int(15 * s), WHITE)
    elif i == 2:
        star(c, 8 * s, top + 8 * s, 7.5 * s, GOLD)
    elif i == 3:
        x0, x1, y0, y1 = int(3 * s), int(13 * s), top, top + int(15 * s)
        c.rect(x0, y0, x1, y1, PAPER)
        c.frame(x0, y0, x1, y1, DARK, 1)
        for k in range(3):
            c.rect(x0 + 2, y0 + int((4 + 3 * k) * s), x1 - 2, y0 + int((4 + 3 * k) * s) + 1, BLUE)
    elif i == 144:
        for cx, cy, r in ((5, 10, 3.5), (9, 8, 4.5), (12.5, 10.5, 3)):
            c.disc(cx * s, top + cy * s, r * s, BLUE)
        c.rect(int(5 * s), top + int(10 * s), int(12.5 * s), top + int(13.5 * s), BLUE)
    else:
        colour = FOLDER_COLOURS[i % len(FOLDER_COLOURS)]
        folder(c, 1, top + int(2 * s), w - 2, int(13 * s), colour)
        emblem = (i // len(FOLDER_COLOURS)) % 12
        cx, cy = w // 2, top + int(9 * s)
        if emblem == 1:
            c.rect(cx - 1, cy - 1, cx + 2, cy + 2, WHITE)
        elif emblem == 2:
            c.rect(cx - 4, cy, cx + 4, cy + 1, WHITE)
        elif emblem == 3:
            c.rect(cx, cy - 3, cx + 1, cy + 4, WHITE)
        elif emblem == 4:
            c.frame(cx - 3, cy - 3, cx + 4, cy + 4, WHITE)
        elif emblem == 5:
            c.rect(cx - 3, cy - 2, cx + 4, cy - 1, WHITE)
            c.rect(cx - 3, cy + 1, cx + 4, cy + 2, WHITE)
        elif emblem == 6:
            c.rect(cx - 4, cy - 1, cx + 5, cy + 2, DARK)
        elif emblem == 7:
            for k in range(-3, 4):
                c.put(cx + k, cy + k, WHITE)
        elif emblem == 8:
            for k in range(-3, 4):
                c.put(cx + k, cy - k, WHITE)
        elif emblem == 9:
            c.rect(cx - 4, cy - 2, cx - 2, cy + 3, WHITE)
            c.rect(cx + 2, cy - 2, cx + 4, cy + 3, WHITE)
        elif emblem == 10:
            c.frame(cx - 2, cy - 2, cx + 3, cy + 3, DARK)
        elif emblem == 11:
            c.rect(cx - 1, cy - 3, cx + 2, cy + 4, DARK)
    return c


def tree_strips(out):
    for w, h in ((16, 19), (20, 23), (20, 20)):
        strip = Canvas(w * TREE_IMAGES, h)
        for i in range(TREE_IMAGES):
            image = tree_image(i, w, h)
            for y in range(h):
                strip.px[y][i * w:(i + 1) * w] = image.px[y]
        strip.png(os.path.join(out, "tree-%dx%d.png" % (w, h)))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    pictures(out)
    tree_strips(out)
