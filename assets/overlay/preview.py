#!/usr/bin/env python3
"""Console-look preview of the overlay picture: preview.py varad.dat out.png [WINDOW...]

Draws the picture rows of the overlay windows 1..7 (all of them unless named), one below the other, 8 x 8 pixels a cell
with the shade characters' dot patterns, transparent cells as a dim checker. Needs only the
standard library."""
import struct
import sys
import zlib

PALETTE = [0x000000, 0x0000A8, 0x00A800, 0x00A8A8, 0xA80000, 0xA800A8, 0xA85400, 0xA8A8A8,
           0x545454, 0x5454FC, 0x54FC54, 0x54FCFC, 0xFC5454, 0xFC54FC, 0xFCFC54, 0xFCFCFC]
RAMP = [[0] * 8, list(range(8)), list(range(8, 16)),
        [7, 11, 15, 15, 14, 15, 15, 15], [15] * 8]
# Dot rows of blank and the light, medium and dark shade characters (two rows repeat).
SHADE_ROWS = [(0x00, 0x00), (0x22, 0x88), (0x55, 0xAA), (0xDD, 0x77)]
WINDOW_ROWS = [(0, 15), (16, 31), (32, 47), (80, 111), (128, 159), (224, 239), (240, 255)]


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
