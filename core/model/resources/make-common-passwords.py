#!/usr/bin/env python3
"""Regenerates CommonPasswords.txt: the 10,000 most frequent passwords of 4 to 18 characters,
in order of frequency, from the password list that Debian's python3-zxcvbn package ships
(/usr/lib/python3/dist-packages/zxcvbn/frequency_lists.py, MIT licence).

Usage: make-common-passwords.py [path-to-frequency_lists.py-folder] > CommonPasswords.txt
"""
import sys

sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else "/usr/lib/python3/dist-packages")
from zxcvbn.frequency_lists import FREQUENCY_LISTS  # noqa: E402

HEADER = """\
# The 10,000 most frequent passwords of 4 to 18 characters, most frequent first, one a line.
# Taken from the "passwords" frequency list of zxcvbn as Debian's package python3-zxcvbn
# (4.4.28-3) ships it in zxcvbn/frequency_lists.py; made by make-common-passwords.py.
#
# Copyright 2012-2013 Dropbox, Inc.; 2016 Daniel Wolf. Licence: MIT.
#
# Permission is hereby granted, free of charge, to any person obtaining a copy of this
# software and associated documentation files (the "Software"), to deal in the Software
# without restriction, including without limitation the rights to use, copy, modify, merge,
# publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons
# to whom the Software is furnished to do so, subject to the following conditions:
#
# The above copyright notice and this permission notice shall be included in all copies or
# substantial portions of the Software.
#
# THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,
# INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR
# PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE
# FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR
# OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
# DEALINGS IN THE SOFTWARE.
#
# The header ends at the first empty line."""

words = FREQUENCY_LISTS["passwords"]
if isinstance(words, str):
    words = words.split(",")
seen, out = set(), []
for w in words:
    if 4 <= len(w) <= 18 and w not in seen and "\n" not in w:
        seen.add(w)
        out.append(w)
    if len(out) == 10000:
        break
if len(out) != 10000:
    sys.exit("the list holds fewer than 10,000 usable entries")
print(HEADER)
print()
print("\n".join(out))
