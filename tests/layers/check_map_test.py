#!/usr/bin/env python3
"""The layout CONTRIBUTING.md describes: its map names real paths (every path it writes in
backticks, and in its tables every name written after a path, which lies in that path's folder),
and the tests of windows live in a ui/ folder of the tests."""
import os
import re
import subprocess
import sys
import unittest

ROOT = sys.argv.pop(1)
TOPS = ('platform', 'core', 'app', 'cltool', 'cleaner', 'portico', 'extractor', 'launcher',
        'TresoraExplorer', 'tests', 'bench', 'scripts', 'cmake', 'packaging', '.ci')
NAME = re.compile(r'`([^`]+)`')
SUFFIXES = ('', '.h', '.cpp', '.h.in', '.cpp.in')


def exists(path):
    """A file or folder of the repository, or a file named after path with a source suffix;
    "Name.{h,cpp}" stands for each of its files."""
    braces = re.fullmatch(r'(.*)\{([^}]*)\}', path)
    if braces:
        return all(exists(braces[1] + part) for part in braces[2].split(','))
    return any(os.path.exists(os.path.join(ROOT, path + s)) for s in SUFFIXES)


def is_path(name):
    return ('<' not in name and ' ' not in name and '/' in name and
            name.split('/', 1)[0] in TOPS)


def names(text):
    """The backticked names of the text outside parentheses (what they hold: classes, not files)."""
    depth, plain = 0, ''
    for c in text:
        depth += c == '('
        if depth == 0:
            plain += c
        depth -= c == ')' and depth > 0
    return NAME.findall(plain)


def missing(lines):
    """(line, name) for each path, or name after a path in a table cell, that is not there."""
    found = []
    in_code = False
    for number, line in enumerate(lines, 1):
        if line.startswith('```'):
            in_code = not in_code
            continue
        if in_code:
            continue
        cells = line.strip().strip('|').split('|') if line.startswith('|') else [line]
        for cell in cells:
            folder = None
            for name in (names(cell) if line.startswith('|') else NAME.findall(cell)):
                if is_path(name):
                    path = name.rstrip('/')
                    folder = path if name.endswith('/') else os.path.dirname(path)
                elif folder and line.startswith('|') and re.fullmatch(r'[\w.]+', name):
                    path = f'{folder}/{name}'
                else:
                    continue
                if not exists(path):
                    found.append((number, path))
    return found


WINDOWS = re.compile(r'^\s*#\s*include\s*[<"](wx/|tests/support/ui/)', re.M)


def window_sources_outside_ui():
    """The tracked sources below tests/ that use wx or the GUI harness but lie in no ui/ folder."""
    run = subprocess.run(['git', '-C', ROOT, 'ls-files', 'tests'], capture_output=True, text=True)
    if run.returncode == 0:
        paths = run.stdout.split('\n')
    else:  # not a checkout
        paths = [os.path.relpath(os.path.join(folder, name), ROOT)
                 for folder, _, names in os.walk(os.path.join(ROOT, 'tests')) for name in names]
    found = []
    for path in paths:
        if not path.endswith(('.cpp', '.h')) or '/ui/' in path:
            continue
        with open(os.path.join(ROOT, path), encoding='utf-8', errors='replace') as f:
            if WINDOWS.search(f.read()):
                found.append(path)
    return found


class ContributingMap(unittest.TestCase):
    def test_every_path_of_the_map_is_there(self):
        with open(os.path.join(ROOT, 'CONTRIBUTING.md'), encoding='utf-8') as f:
            lines = f.read().split('\n')
        wrong = missing(lines)
        self.assertEqual(wrong, [], '\n'.join(f'CONTRIBUTING.md:{n}: no "{p}"' for n, p in wrong))

    def test_window_tests_live_in_a_ui_folder(self):
        self.assertEqual(window_sources_outside_ui(), [])


if __name__ == '__main__':
    unittest.main(verbosity=2)
