#!/usr/bin/env python3
"""Draws the Extractor's small PNG pictures (the project's own artwork), with the drawing
canvas of core/ui/resources/make-artwork.py. Usage: make-artwork.py OUTPUT-FOLDER."""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "core_artwork", os.path.join(here, "..", "..", "core", "ui", "resources", "make-artwork.py"))
core = importlib.util.module_from_spec(spec)
spec.loader.exec_module(core)
Canvas = core.Canvas

BLUE = (40, 100, 190, 255)
GREEN = (40, 160, 60, 255)
RED = (200, 40, 40, 255)
AMBER = (235, 170, 20, 255)
DARK = (60, 60, 60, 255)
WHITE = (255, 255, 255, 255)
FOLDER = (230, 190, 80, 255)


def triangle(c, a, b, d, colour):
    def side(p, q, r):
        return (r[0] - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (r[1] - q[1])
    for y in range(c.h):
        for x in range(c.w):
            p = (x + 0.5, y + 0.5)
            s1, s2, s3 = side(p, a, b), side(p, b, d), side(p, d, a)
            if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
                c.put(x, y, colour)


def arrow(right):
    c = Canvas(16, 16)
    if right:
        c.line(2, 8, 10, 8, BLUE, 3)
        triangle(c, (8, 3), (15, 8), (8, 13), BLUE)
    else:
        c.line(6, 8, 14, 8, BLUE, 3)
        triangle(c, (8, 3), (1, 8), (8, 13), BLUE)
    return c


def tick(size, colour):
    c = Canvas(size, size)
    s = size / 16.0
    c.line(2 * s, 8.5 * s, 6 * s, 12.5 * s, colour, 2.6 * s)
    c.line(6 * s, 12.5 * s, 14 * s, 3.5 * s, colour, 2.6 * s)
    return c


def cross():
    c = Canvas(16, 16)
    c.line(3, 3, 13, 13, RED, 3)
    c.line(13, 3, 3, 13, RED, 3)
    return c


def folder():
    c = Canvas(16, 16)
    c.rect(1, 3, 7, 5, FOLDER)
    c.rect(1, 5, 15, 14, FOLDER)
    c.frame(1, 5, 15, 14, DARK)
    return c


def question():
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, BLUE)
    c.disc(8, 6, 3.2, WHITE, 1.6)
    c.rect(4, 6, 8, 9, BLUE)
    c.rect(7, 8, 9, 11, WHITE)
    c.rect(7, 12, 9, 14, WHITE)
    return c


def warning():
    c = Canvas(32, 32)
    triangle(c, (16, 2), (31, 29), (1, 29), AMBER)
    c.rect(14, 10, 18, 21, DARK)
    c.rect(14, 23, 18, 27, DARK)
    return c


def icon():
    c = Canvas(48, 48)
    c.disc(24, 18, 11, DARK, 7)
    c.rect(8, 20, 40, 44, AMBER)
    c.frame(8, 20, 40, 44, DARK, 2)
    c.disc(24, 30, 4, DARK)
    c.rect(22, 30, 26, 38, DARK)
    return c


def main():
    out = sys.argv[1]
    pictures = {
        "previous.png": arrow(False), "next.png": arrow(True), "finish.png": tick(16, GREEN),
        "cancel.png": cross(), "browse.png": folder(), "hint.png": question(),
        "warning.png": warning(), "tick.png": tick(32, GREEN), "icon.png": icon(),
    }
    for name, canvas in pictures.items():
        canvas.png(os.path.join(out, name))


main()
