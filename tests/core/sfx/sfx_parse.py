#!/usr/bin/env python3
"""Reads a self-extracting archive with struct, independently of the writer, and prints it.

Usage: sfx_parse.py ARCHIVE STUB_SIZE
       sfx_parse.py write OUT STUB_HEX HINT_HEX NAME_HEX:DATA_HEX ... [-- OUT ...]
("-" stands for no bytes; "--" starts the next archive)
Prints "count N", "hint HEX" (the whole 256-byte field), then per entry in directory order
"entry OFFSET SIZE NAMEHEX DATAHEX". Exits 1 with a message when the layout does not hold:
the marker, the records filling exactly the space between the data and the count, and the
data of the entries lying back to back right after the stub.

The write form builds an archive the same way from its own code: the stub, the entries' data,
their records with the names exactly as given, the count, the hint field (the hint's bytes and
zeros up to 256 bytes; a hint of 256 bytes fills it without a NUL) and the marker.
"""
import struct
import sys


def fail(msg):
    print("layout: " + msg)
    sys.exit(1)


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def write(out, stub, hint, entries):
    body = bytearray(stub)
    records = bytearray()
    for name, content in entries:
        records += struct.pack("<QQ", len(body), len(content)) + name + struct.pack("<I", len(name))
        body += content
    field = hint + bytes(256 - len(hint))
    body += records + struct.pack("<I", len(entries)) + field + b"!TRESORA2!"
    open(out, "wb").write(body)


def main():
    if sys.argv[1] == "write":
        args = sys.argv[2:]
        while args:
            group = args[:args.index("--")] if "--" in args else args
            args = args[len(group) + 1:]
            entries = []
            for spec in group[3:]:
                name, content = spec.split(":")
                entries.append((unhex(name), unhex(content)))
            write(group[0], unhex(group[1]), unhex(group[2]), entries)
        return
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
