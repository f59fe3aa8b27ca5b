#!/usr/bin/env python3
"""Lists a zip archive with Python's own reader: one line per entry
(name, size, CRC-32 in hex, flag bits, compression, modification time), then "bad: <name>"
for the first entry whose data fails its CRC, or "ok"."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print("%s\t%d\t%08x\t%d\t%d\t%04d-%02d-%02d %02d:%02d" % (
            i.filename, i.file_size, i.CRC, i.flag_bits, i.compress_type, *i.date_time[:5]))
    bad = z.testzip()
    print("bad: %s" % bad if bad else "ok")
