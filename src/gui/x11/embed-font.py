#!/usr/bin/env python3
"""Turns a fixed-width X11 bitmap font (PCF, optionally gzipped, as Debian's
xfonts-base installs them) into C++ source defining the toolkit's text font
`guiFont` (see GuiFont.h): printable ASCII, each glyph a cell of the font's
advance width and its ascent plus descent in height, one 16-bit row mask per
pixel row (bit c set: column c is ink).

    embed-font.py FONT.pcf.gz OUT.cpp

Run at build time, so the library carries the font and needs none installed.
"""
import gzip
import struct
import sys

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_COMPRESSED_METRICS = 0x100
FIRST_CHAR = 32
LAST_CHAR = 126


class Table:
    """One table of the file, read in the byte order its format names."""

    def __init__(self, data, offset):
        (self.format,) = struct.unpack_from("<i", data, offset)
        self.data = data
        self.offset = offset + 4
        self.order = ">" if self.format & (1 << 2) else "<"

    def read(self, kind, count=1):
        values = struct.unpack_from(self.order + kind * count, self.data, self.offset)
        self.offset += struct.calcsize(self.order + kind * count)
        return values if count > 1 else values[0]


def read_tables(data):
    if data[:4] != b"\x01fcp":
        raise SystemExit("not a PCF font")
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = offset
    return tables


def read_metrics(table, compressed):
    """(left bearing, right bearing, advance, ascent, descent) per glyph."""
    metrics = []
    if compressed:
        count = table.read("h")
        for _ in range(count):
            raw = table.read("B", 5)
            metrics.append(tuple(v - 0x80 for v in raw))
    else:
        count = table.read("i")
        for _ in range(count):
            metrics.append(table.read("h", 6)[:5])
    return metrics


def read_bitmaps(table, metrics):
    """Per glyph, its ink rows as lists of 0/1 from the left bearing on."""
    count = table.read("i")
    offsets = table.read("i", count) if count > 1 else (table.read("i"),)
    table.read("i", 4)  # the bitmap sizes of the four paddings
    start = table.offset
    pad = 1 << (table.format & 3)
    msb_bit_first = bool(table.format & (1 << 3))
    glyphs = []
    for index, (left, right, _advance, ascent, descent) in enumerate(metrics):
        width = right - left
        row_bytes = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for row in range(ascent + descent):
            base = start + offsets[index] + row * row_bytes
            bits = []
            for column in range(width):
                byte = table.data[base + column // 8]
                bit = 7 - column % 8 if msb_bit_first else column % 8
                bits.append((byte >> bit) & 1)
            rows.append(bits)
        glyphs.append(rows)
    return glyphs


def read_encoding(table):
    min2, max2, min1, max1, default = table.read("h", 5)
    span = max2 - min2 + 1
    count = span * (max1 - min1 + 1)
    indices = table.read("H", count) if count > 1 else (table.read("H"),)

    def glyph_of(code):
        byte1, byte2 = code >> 8, code & 0xFF
        if not (min1 <= byte1 <= max1 and min2 <= byte2 <= max2):
            return None
        index = indices[(byte1 - min1) * span + byte2 - min2]
        return None if index == 0xFFFF else index

    return glyph_of, default


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as handle:
        data = handle.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    tables = read_tables(data)
    accelerators = Table(data, tables.get(PCF_BDF_ACCELERATORS, tables[PCF_ACCELERATORS]))
    accelerators.read("B", 8)
    font_ascent, font_descent = accelerators.read("i", 2)
    metrics_table = Table(data, tables[PCF_METRICS])
    metrics = read_metrics(metrics_table, metrics_table.format & PCF_COMPRESSED_METRICS)
    glyphs = read_bitmaps(Table(data, tables[PCF_BITMAPS]), metrics)
    glyph_of, default_code = read_encoding(Table(data, tables[PCF_BDF_ENCODINGS]))

    advance = {metrics[glyph_of(c)][2] for c in range(FIRST_CHAR, LAST_CHAR + 1) if glyph_of(c) is not None}
    if len(advance) != 1:
        raise SystemExit("not a fixed-width font: advances %s" % sorted(advance))
    cell_width = advance.pop()
    cell_height = font_ascent + font_descent
    if cell_width > 16:
        raise SystemExit("cells wider than 16 pixels do not fit the row masks")

    cells = []
    for code in range(FIRST_CHAR, LAST_CHAR + 1):
        index = glyph_of(code)
        if index is None:
            index = glyph_of(default_code)
        rows = [0] * cell_height
        if index is not None:
            left, _right, _advance, ascent, _descent = metrics[index]
            for row, bits in enumerate(glyphs[index]):
                y = font_ascent - ascent + row
                for column, bit in enumerate(bits):
                    x = left + column
                    if bit and 0 <= y < cell_height and 0 <= x < cell_width:
                        rows[y] |= 1 << x
        cells.append(rows)

    lines = [
        "// Generated at build time by src/gui/x11/embed-font.py from",
        "// %s: do not edit." % source,
        '#include "GuiFont.h"',
        "",
        "namespace {",
        "",
        "// One row mask per pixel row of each cell, characters %d to %d." % (FIRST_CHAR, LAST_CHAR),
        "constexpr uint16_t kRows[] = {",
    ]
    for code, rows in zip(range(FIRST_CHAR, LAST_CHAR + 1), cells):
        shown = chr(code) if chr(code) not in "\\" else "backslash"
        lines.append("    %s,  // %s" % (", ".join("0x%04x" % r for r in rows), shown))
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "const GuiFont guiFont = {%d, %d, %d, %d, %d, kRows};"
        % (cell_width, cell_height, font_ascent, FIRST_CHAR, LAST_CHAR - FIRST_CHAR + 1),
        "",
    ]
    with open(target, "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
