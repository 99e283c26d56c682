#!/usr/bin/env python3
"""Console-look preview of the overlay picture: preview.py varad.dat out.png [WINDOW...]

Draws the picture rows of the overlay windows 1..7 (all of them unless named), one below the other, 8 x 8 pixels a cell
with the shade characters' dot patterns, transparent cells as a dim checker. Needs only the
standard library. The palette, the colour ramp and the windows are read from the demo's own
sources, so the preview cannot drift from what the demo shows."""
import os
import re
import struct
import sys
import zlib

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def cxx_table(path, name):
    """The numbers of the constant table `name` in a C++ source of the system, in order."""
    with open(os.path.join(SOURCE_ROOT, path)) as source:
        text = source.read()
    start = re.search(r"\b" + name + r"\s*(\[[^\]]*\])+\s*=\s*\{", text).end()
    body = re.sub(r"//[^\n]*", "", text[start:text.index("};", start)])
    return [int(number, 0) for number in re.findall(r"\b(?:0x[0-9A-Fa-f]+|\d+)\b", body)]


def in_rows(numbers, width):
    return [numbers[i:i + width] for i in range(0, len(numbers), width)]


PALETTE = cxx_table("cells/console_palette.h", "consolePalette")
RAMP = in_rows(cxx_table("cells/cell_tables.cpp", "kColourRamp"), 8)
# Dot rows of blank and the light, medium and dark shade characters (two rows repeat).
SHADE_ROWS = [(0x00, 0x00), (0x22, 0x88), (0x55, 0xAA), (0xDD, 0x77)]
# Each window: from, to, picture row, row count, screen row.
WINDOW_ROWS = [(first, first + count - 1)
               for _, _, first, count, _ in in_rows(cxx_table("cells/overlay_windows.h", "kOverlayWindows"), 5)]


def rgb(colour):
    return bytes(((colour >> 16) & 255, (colour >> 8) & 255, colour & 255))


def cell_pixels(index, cell_x, cell_y):
    """8 x 8 rows of RGB bytes for one cell."""
    if index >= 128:
        dim = [rgb(0x181C22), rgb(0x262C34)]
        return [b"".join(dim[((x // 4) + (y // 4) + cell_x + cell_y) % 2] for x in range(8))
                for y in range(8)]
    level, colour = divmod(index, 8)
    group, step = divmod(level, 4)
    background = rgb(PALETTE[RAMP[group][colour]])
    foreground = rgb(PALETTE[RAMP[group + 1][colour]])
    rows = []
    for y in range(8):
        bits = SHADE_ROWS[step][y % 2]
        rows.append(b"".join(foreground if bits & (0x80 >> x) else background for x in range(8)))
    return rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    chosen = [int(w) for w in sys.argv[3:]] or range(1, 8)
    data = open(sys.argv[1], "rb").read()
    pixels = data[1078:1078 + 80 * 256]
    picture = [pixels[(255 - row) * 80:(256 - row) * 80] for row in range(256)]
    rows = []
    separator = rgb(0x603060) * 640
    for first, last in (WINDOW_ROWS[w - 1] for w in chosen):
        for row in range(first, last + 1):
            cells = [cell_pixels(picture[row][x], x, row) for x in range(80)]
            rows.extend(b"".join(cell[y] for cell in cells) for y in range(8))
        rows.extend([separator] * 4)
    write_png(sys.argv[2], 640, len(rows), rows)


if __name__ == "__main__":
    main()
