#!/usr/bin/env python3
"""Draws the PNG pictures of the dialog library (the project's own artwork): button images,
dialog header pictures and the strength pictures. Usage: make-artwork.py OUTPUT-FOLDER.
Reuses the drawing canvas of core/ui/resources/make-artwork.py; standard library only."""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "core_artwork", os.path.join(HERE, "..", "..", "core", "ui", "resources", "make-artwork.py"))
core = importlib.util.module_from_spec(spec)
spec.loader.exec_module(core)
Canvas = core.Canvas

CLEAR = (0, 0, 0, 0)
BLUE = (40, 90, 200, 255)
DARK = (50, 50, 60, 255)
GREEN = (40, 160, 60, 255)
RED = (210, 40, 30, 255)
GOLD = (220, 170, 30, 255)
GREY = (150, 150, 160, 255)
LIGHT = (230, 230, 235, 255)
WHITE = (255, 255, 255, 255)
PURPLE = (162, 0, 255, 255)
ORANGE = (240, 150, 9, 255)
YELLOW = (255, 221, 5, 255)
SKY = (27, 161, 226, 255)
LEAF = (51, 153, 51, 255)


def scaled(fn, s):
    """Runs a drawing made for a 16-unit grid on a canvas of size s."""
    def run(c):
        fn(c, s / 16.0)
    return run


def lock(c, k, body=GOLD, open_=False):
    c.disc(8 * k, 6.5 * k, 4 * k, GREY, inner=2.6 * k)
    c.rect(0, int(7 * k), c.w, int(9 * k), CLEAR)
    c.rect(int(4 * k), int(6.5 * k), int(5.4 * k), int(9 * k), GREY)
    if not open_:
        c.rect(int(10.6 * k), int(6.5 * k), int(12 * k), int(9 * k), GREY)
    c.rect(int(3 * k), int(8 * k), int(13 * k), int(15 * k), body)
    c.frame(int(3 * k), int(8 * k), int(13 * k), int(15 * k), DARK, max(1, int(k * 0.6)))
    c.disc(8 * k, 11 * k, 1.2 * k, DARK)


def key(c, k, colour=GOLD):
    c.disc(5 * k, 8 * k, 3.5 * k, colour, inner=1.4 * k)
    c.line(8 * k, 8 * k, 15 * k, 8 * k, colour, 1.8 * k)
    c.line(13 * k, 8 * k, 13 * k, 11 * k, colour, 1.6 * k)
    c.line(11 * k, 8 * k, 11 * k, 10.5 * k, colour, 1.6 * k)


def h_encrypt(c, k): lock(c, k)
def h_decrypt(c, k): lock(c, k, GREEN, open_=True)


def h_change(c, k):
    key(c, k * 0.8)
    c.line(10 * k, 12 * k, 15 * k, 12 * k, BLUE, 1.4 * k)
    c.line(13 * k, 10 * k, 15 * k, 12 * k, BLUE, 1.4 * k)
    c.line(13 * k, 14 * k, 15 * k, 12 * k, BLUE, 1.4 * k)


def h_keyfile(c, k):
    c.rect(int(2 * k), int(1 * k), int(11 * k), int(15 * k), LIGHT)
    c.frame(int(2 * k), int(1 * k), int(11 * k), int(15 * k), DARK, max(1, int(k * 0.6)))
    for y in (4, 6, 8):
        c.rect(int(4 * k), int(y * k), int(9 * k), int(y * k + max(1, k * 0.6)), GREY)
    key(c, k * 0.75, GOLD)


def h_random(c, k):
    c.rect(int(1 * k), int(4 * k), int(11 * k), int(14 * k), WHITE)
    c.frame(int(1 * k), int(4 * k), int(11 * k), int(14 * k), DARK, max(1, int(k * 0.6)))
    for x, y in ((3.5, 6.5), (8.5, 11.5), (6, 9)):
        c.disc(x * k, y * k, 1.1 * k, DARK)
    c.rect(int(7 * k), int(1 * k), int(15 * k), int(9 * k), RED)
    c.disc(11 * k, 5 * k, 1.1 * k, WHITE)


def b_ok(c, k):
    c.line(3 * k, 8.5 * k, 6.5 * k, 12 * k, GREEN, 2.4 * k)
    c.line(6.5 * k, 12 * k, 13 * k, 4 * k, GREEN, 2.4 * k)


def b_cancel(c, k):
    c.line(4 * k, 4 * k, 12 * k, 12 * k, RED, 2.2 * k)
    c.line(12 * k, 4 * k, 4 * k, 12 * k, RED, 2.2 * k)


def b_help(c, k):
    c.disc(8 * k, 8 * k, 7 * k, BLUE)
    c.disc(8 * k, 6 * k, 2.6 * k, WHITE, inner=1.2 * k)
    c.rect(int(5 * k), int(6 * k), int(8 * k), int(8.5 * k), BLUE)
    c.rect(int(7.3 * k), int(8.3 * k), int(8.8 * k), int(10.5 * k), WHITE)
    c.rect(int(7.3 * k), int(11.5 * k), int(8.8 * k), int(13 * k), WHITE)


def b_random(c, k):
    c.rect(int(2 * k), int(2 * k), int(14 * k), int(14 * k), RED)
    for x, y in ((5, 5), (11, 11), (8, 8), (11, 5), (5, 11)):
        c.disc(x * k, y * k, 1.2 * k, WHITE)


def b_keyboard(c, k):
    c.rect(int(1 * k), int(4 * k), int(15 * k), int(13 * k), DARK)
    for row, y in enumerate((5.5, 8)):
        for i in range(6):
            x = 2.2 + i * 2.1 + row * 0.5
            c.rect(int(x * k), int(y * k), int((x + 1.4) * k), int((y + 1.5) * k), WHITE)
    c.rect(int(4 * k), int(10.5 * k), int(12 * k), int(12 * k), WHITE)


def eye(c, k, crossed):
    c.disc(8 * k, 8 * k, 6.5 * k, DARK, inner=5.2 * k)
    c.rect(0, 0, c.w, int(4.2 * k), CLEAR)
    c.rect(0, int(11.8 * k), c.w, c.h, CLEAR)
    c.disc(8 * k, 8 * k, 2.4 * k, BLUE)
    if crossed:
        c.line(2 * k, 14 * k, 14 * k, 2 * k, RED, 1.6 * k)


def b_show(c, k): eye(c, k, False)
def b_hide(c, k): eye(c, k, True)
def b_keyfile(c, k): key(c, k)


def b_browse(c, k):
    c.rect(int(1 * k), int(4 * k), int(15 * k), int(14 * k), GOLD)
    c.rect(int(1 * k), int(2.5 * k), int(7 * k), int(4.5 * k), GOLD)
    c.frame(int(1 * k), int(4 * k), int(15 * k), int(14 * k), DARK, max(1, int(k * 0.5)))


def b_new(c, k):
    c.disc(8 * k, 8 * k, 6 * k, GREEN, inner=4.2 * k)
    c.rect(int(8 * k), int(1 * k), int(15 * k), int(8 * k), CLEAR)
    c.line(9 * k, 2 * k, 13.5 * k, 2.5 * k, GREEN, 1.8 * k)
    c.line(13.5 * k, 2.5 * k, 13 * k, 7 * k, GREEN, 1.8 * k)


def b_copy(c, k):
    for off, col in ((0, LIGHT), (4, WHITE)):
        c.rect(int((2 + off) * k), int((1 + off) * k), int((10 + off) * k), int((11 + off) * k), col)
        c.frame(int((2 + off) * k), int((1 + off) * k), int((10 + off) * k), int((11 + off) * k),
                DARK, max(1, int(k * 0.5)))


def warning(c, k):
    for y in range(c.h):
        t = y / k
        half = (t - 1) * 0.5
        if 1 <= t <= 15:
            c.rect(int((8 - half) * k), y, int((8 + half) * k) + 1, y + 1, GOLD)
    c.rect(int(7.2 * k), int(5.5 * k), int(8.8 * k), int(11 * k), DARK)
    c.rect(int(7.2 * k), int(12 * k), int(8.8 * k), int(13.5 * k), DARK)


def bar(colour, fill):
    def run(c, k):
        c.rect(0, int(3 * k), c.w, int(13 * k), LIGHT)
        c.frame(0, int(3 * k), c.w, int(13 * k), GREY, 1)
        c.rect(1, int(3 * k) + 1, max(1, int(c.w * fill)), int(13 * k) - 1, colour)
    return run


SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg",
            "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg"}


def digit(ch):
    """A seven-segment digit in the shredding group's green."""
    def run(c, k):
        on = SEGMENTS[ch]
        t = max(2, int(2 * k))
        x0, x1, y0, ym, y1 = int(3 * k), int(13 * k), int(1 * k), int(8 * k), int(15 * k)
        bars = {"a": (x0, y0, x1, y0 + t), "g": (x0, ym - t // 2, x1, ym + t - t // 2),
                "d": (x0, y1 - t, x1, y1), "f": (x0, y0, x0 + t, ym), "b": (x1 - t, y0, x1, ym),
                "e": (x0, ym, x0 + t, y1), "c": (x1 - t, ym, x1, y1)}
        for seg, (a, b, cc, d) in bars.items():
            c.rect(a, b, cc, d, (25, 153, 0, 255) if seg in on else (225, 235, 225, 255))
    return run


def example(hidden_extension, hidden_name):
    """A document and the name it gets: a tag for the extension, lines for the name."""
    def run(c, k):
        c.rect(int(1 * k), int(1 * k), int(9 * k), int(15 * k), LIGHT)
        c.frame(int(1 * k), int(1 * k), int(9 * k), int(15 * k), DARK, 1)
        lock(c, k * 0.45)
        colour = GREY if hidden_name else BLUE
        c.rect(int(10 * k), int(5 * k), int(15 * k), int(7 * k), colour)
        if not hidden_extension:
            c.rect(int(10 * k), int(10 * k), int(15 * k), int(12 * k), GOLD)
    return run


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    small = 16
    pictures = [
        ("button-ok", small, b_ok), ("button-cancel", small, b_cancel),
        ("button-help", small, b_help), ("button-random", small, b_random),
        ("button-keyboard", small, b_keyboard), ("button-show", small, b_show),
        ("button-hide", small, b_hide), ("button-keyfile", small, b_keyfile),
        ("button-browse", small, b_browse), ("button-new", small, b_new),
        ("button-copy", small, b_copy), ("button-encrypt", small, h_encrypt),
        ("button-decrypt", small, h_decrypt), ("warning", 32, warning),
    ]
    for stem, fn in (("header-encrypt", h_encrypt), ("header-decrypt", h_decrypt),
                     ("header-change", h_change), ("header-keyfile", h_keyfile),
                     ("header-random", h_random)):
        pictures.append((stem, 32, fn))
        pictures.append((stem + "-large", 40, fn))
    levels = [("strength-none", GREY, 0.05), ("strength-short", RED, 0.15),
              ("strength-weak", ORANGE, 0.35), ("strength-fair", YELLOW, 0.55),
              ("strength-good", LEAF, 0.75), ("strength-strong", SKY, 1.0),
              ("strength-common", PURPLE, 1.0)]
    for stem, colour, fill in levels:
        c = Canvas(48, 16)
        bar(colour, fill)(c, 1.0)
        c.png(os.path.join(out, stem + ".png"))
    for ch in SEGMENTS:
        pictures.append(("digit-" + ch, 24, lambda c, k, ch=ch: digit(ch)(c, k)))
    pictures += [("example-extension-hidden", 48, lambda c, k: example(True, False)(c, k)),
                 ("example-extension-shown", 48, lambda c, k: example(False, False)(c, k)),
                 ("example-name-hidden", 48, lambda c, k: example(False, True)(c, k)),
                 ("example-name-shown", 48, lambda c, k: example(False, False)(c, k))]
    for name, size, fn in pictures:
        c = Canvas(size, size)
        scaled(fn, size)(c)
        c.png(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
