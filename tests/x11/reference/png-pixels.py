#!/usr/bin/env python3
"""Compares two 8-bit RGB PNG files by their pixels, or recompresses one.

    png-pixels.py compare A.png B.png   exit 0 when the pixels are equal
    png-pixels.py compress IN.png OUT.png

Reads any filter and compression level (python3 only, no image library), so
a picture written uncompressed by the Windows snapshot tool can be held to a
committed one that is stored compressed.
"""
import struct
import sys
import zlib


def read(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG file" % path)
    at, idat, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0:
        raise SystemExit("%s: only 8-bit RGB without interlace is read" % path)
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 3] if x >= 3 else 0
            up = previous[x]
            corner = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("compare", "compress"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "compare":
        first, second = read(sys.argv[2]), read(sys.argv[3])
        if first[:2] != second[:2]:
            print("sizes differ: %dx%d and %dx%d" % (first[:2] + second[:2]))
            sys.exit(1)
        differing = 0
        for row1, row2 in zip(first[2], second[2]):
            if row1 != row2:
                differing += sum(row1[x : x + 3] != row2[x : x + 3] for x in range(0, len(row1), 3))
        if differing:
            print("%d pixels differ" % differing)
        sys.exit(0 if differing == 0 else 1)
    width, height, rows = read(sys.argv[2])
    raw = b"".join(b"\x00" + row for row in rows)
    with open(sys.argv[3], "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
