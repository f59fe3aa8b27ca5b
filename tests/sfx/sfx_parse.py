#!/usr/bin/env python3
"""Reads a self-extracting archive with struct, independently of the writer, and prints it.

Usage: sfx_parse.py ARCHIVE STUB_SIZE
Prints "count N", "hint HEX" (the whole 256-byte field), then per entry in directory order
"entry OFFSET SIZE NAMEHEX DATAHEX". Exits 1 with a message when the layout does not hold:
the marker, the records filling exactly the space between the data and the count, and the
data of the entries lying back to back right after the stub.
"""
import struct
import sys


def fail(msg):
    print("layout: " + msg)
    sys.exit(1)


def main():
    data = open(sys.argv[1], "rb").read()
    stub_size = int(sys.argv[2])
    if data[-10:] != b"!TRESORA2!":
        fail("marker missing")
    hint = data[-266:-10]
    (count,) = struct.unpack("<I", data[-270:-266])
    pos = len(data) - 270
    records = []
    for _ in range(count):
        (length,) = struct.unpack("<I", data[pos - 4:pos])
        pos -= 4 + length
        name = data[pos:pos + length]
        offset, size = struct.unpack("<QQ", data[pos - 16:pos])
        pos -= 16
        records.insert(0, (offset, size, name))
    expected = stub_size
    for offset, size, _ in records:
        if offset != expected:
            fail("entry data at %d, expected %d" % (offset, expected))
        expected += size
    if expected != pos:
        fail("data ends at %d but the directory starts at %d" % (expected, pos))
    print("count %d" % count)
    print("hint " + hint.hex())
    for offset, size, name in records:
        print("entry %d %d %s %s" % (offset, size, name.hex() or "-",
                                     data[offset:offset + size].hex() or "-"))


main()
