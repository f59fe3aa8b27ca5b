#!/usr/bin/env python3
"""Independent readers and writers for the library tests (struct, xml.etree, zipfile)."""
import json
import struct
import sys


def archive_string(b):
    n = len(b)
    if n < 0xFF:
        p = struct.pack('<B', n)
    elif n < 0xFFFE:
        p = b'\xff' + struct.pack('<H', n)
    elif n < 0xFFFFFFFF:
        p = b'\xff\xff\xff' + struct.pack('<I', n)
    else:
        p = b'\xff\xff\xff\xff\xff\xff\xff' + struct.pack('<Q', n)
    return p + b


def library_bytes(records):
    """records: [[path, key, fav, enc, name, type], ...] with strings as hex, in file order."""
    out = struct.pack('<i', len(records))
    for path, key, fav, enc, name, typ in records:
        out += archive_string(bytes.fromhex(path)) + archive_string(bytes.fromhex(key))
        out += struct.pack('<BB', fav, enc)
        out += archive_string(bytes.fromhex(name)) + archive_string(bytes.fromhex(typ))
    return out


def read_string(data, pos):
    (b,) = struct.unpack_from('<B', data, pos); pos += 1
    if b < 0xFF:
        n = b
    else:
        (w,) = struct.unpack_from('<H', data, pos); pos += 2
        if w < 0xFFFE:
            n = w
        else:
            (n,) = struct.unpack_from('<I', data, pos); pos += 4
    s = data[pos:pos + n]
    if len(s) != n:
        raise ValueError('cut')
    return s, pos + n


def parse_library(data):
    (count,) = struct.unpack_from('<i', data, 0)
    pos, recs = 4, []
    while pos < len(data):
        path, pos = read_string(data, pos)
        key, pos = read_string(data, pos)
        fav, enc = struct.unpack_from('<BB', data, pos); pos += 2
        name, pos = read_string(data, pos)
        typ, pos = read_string(data, pos)
        recs.append([path.hex(), key.hex(), fav, enc, name.hex(), typ.hex()])
    return {'count': count, 'records': recs}


def tree(path):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    if root.tag != 'XML':
        raise ValueError('root')

    def item(e):
        return [e.get('Title'), e.get('icon'), e.get('selected'), e.get('id'), e.get('expanded'),
                e.get('cloud'), e.get('cloudFolder'), [item(c) for c in e.findall('Item')]]
    return [item(e) for e in root.find('Items').findall('Item')]


def main():
    cmd = sys.argv[1]
    if cmd == 'library':
        with open(sys.argv[2]) as f:
            sys.stdout.write(library_bytes(json.load(f)).hex())
    elif cmd == 'parse-library':
        for name in sys.argv[2:]:
            with open(name, 'rb') as f:
                parsed = parse_library(f.read())
            print(parsed['count'], len(parsed['records']))
    elif cmd == 'tree':
        json.dump(tree(sys.argv[2]), sys.stdout, ensure_ascii=True)
    elif cmd == 'zip-list':
        import zipfile
        with zipfile.ZipFile(sys.argv[2]) as z:
            if z.testzip() is not None:
                raise ValueError('crc')
            json.dump([[i.filename, z.read(i.filename).hex()] for i in z.infolist()], sys.stdout)
    elif cmd == 'make-zip':
        import zipfile
        # make-zip OUT stored|deflated NAME=HEXDATA ...
        method = zipfile.ZIP_STORED if sys.argv[3] == 'stored' else zipfile.ZIP_DEFLATED
        with zipfile.ZipFile(sys.argv[2], 'w', method) as z:
            for spec in sys.argv[4:]:
                name, data = spec.split('=', 1)
                z.writestr(name, bytes.fromhex(data))
    else:
        raise SystemExit('unknown command')


if __name__ == '__main__':
    main()
