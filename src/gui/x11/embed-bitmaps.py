#!/usr/bin/env python3
"""Compiles Windows bitmap files into C++ source defining the table of
bitmaps a library carries on Linux (`guiEmbeddedImages`, see GuiImage.h):
the counterpart of the BITMAP resources the Windows build links in with its
.rc file, under the same resource numbers.

    embed-bitmaps.py OUT.cpp ID=FILE.bmp [ID=FILE.bmp ...]

Reads uncompressed bitmaps of 1, 4, 8 (palette), 24 and 32 bits per pixel,
bottom-up or top-down, and writes every pixel as 0x00RRGGBB, top row first.
Run at build time, so the pixels come from the same files as the Windows
resources.
"""
import struct
import sys


def read_bitmap(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:2] != b"BM":
        raise SystemExit("%s: not a bitmap file" % path)
    (pixel_offset,) = struct.unpack_from("<I", data, 10)
    header_size, width, height, _planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if compression != 0:
        raise SystemExit("%s: compressed bitmaps are not supported" % path)
    (colours_used,) = struct.unpack_from("<I", data, 46) if header_size >= 40 else (0,)
    palette = []
    if bits <= 8:
        count = colours_used or (1 << bits)
        base = 14 + header_size
        for i in range(count):
            blue, green, red = data[base + 4 * i : base + 4 * i + 3]
            palette.append(red << 16 | green << 8 | blue)
    top_down = height < 0
    height = abs(height)
    stride = (width * bits + 31) // 32 * 4
    pixels = []
    for row in range(height):
        stored = row if top_down else height - 1 - row
        line = data[pixel_offset + stored * stride : pixel_offset + (stored + 1) * stride]
        for x in range(width):
            if bits == 32 or bits == 24:
                step = bits // 8
                blue, green, red = line[x * step : x * step + 3]
                pixels.append(red << 16 | green << 8 | blue)
            elif bits in (1, 4, 8):
                bit = x * bits
                index = (line[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                pixels.append(palette[index])
            else:
                raise SystemExit("%s: %d bits per pixel are not supported" % (path, bits))
    return width, height, pixels


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    target = sys.argv[1]
    entries = []
    for argument in sys.argv[2:]:
        number, path = argument.split("=", 1)
        entries.append((int(number), path) + read_bitmap(path))

    lines = [
        "// Generated at build time by src/gui/x11/embed-bitmaps.py: do not edit.",
        '#include "GuiImage.h"',
        "",
        "namespace {",
        "",
    ]
    for number, path, width, height, pixels in entries:
        lines.append("// %s, %d x %d" % (path.rsplit("/", 1)[-1], width, height))
        lines.append("constexpr uint32_t kPixels%d[] = {" % number)
        for start in range(0, len(pixels), 10):
            lines.append("    " + ", ".join("0x%06x" % p for p in pixels[start : start + 10]) + ",")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const GuiImage guiEmbeddedImages[] = {")
    for number, _path, width, height, _pixels in entries:
        lines.append("    {%d, %d, %d, kPixels%d}," % (number, width, height, number))
    lines.append("};")
    lines.append("const int guiEmbeddedImageCount = %d;" % len(entries))
    lines.append("")
    with open(target, "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
