#!/usr/bin/env python3
"""Writes ludrane.ico: the package icon, one 32x32 picture in 16 colours (4 bits a pixel).

The picture: a branch of a folder tree, a trunk with three folders hanging off it.
Run from anywhere: python3 assets/make_ludrane_ico.py
"""
import os
import struct

SIZE = 32
# The standard 16-colour palette (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, GRAY, YELLOW, WHITE = 0, 3, 8, 11, 15
CLEAR = None  # transparent: the mask bit is set


def draw():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = colour

    def folder(x, y):
        # Tab, body, outline and a lighter top edge.
        rect(x, y, x + 5, y + 1, OLIVE)
        rect(x, y + 2, x + 15, y + 9, OLIVE)
        rect(x + 1, y + 1, x + 4, y + 1, YELLOW)
        rect(x + 1, y + 3, x + 14, y + 8, YELLOW)
        rect(x + 1, y + 3, x + 14, y + 3, WHITE)

    # The trunk and its branches, dotted like a tree view's lines.
    for y in range(2, 27, 2):
        px[y][5] = GRAY
    for branch in (6, 16, 26):
        for x in range(5, 12, 2):
            px[branch][x] = GRAY
    rect(2, 0, 8, 3, BLACK)  # the drive at the top
    rect(3, 1, 7, 2, WHITE)
    folder(12, 1)
    folder(12, 11)
    folder(12, 21)
    return px


def ico(px):
    # Rows bottom-up; colour plane 4 bits a pixel, then the 1-bit mask, rows padded to 4 bytes.
    xor = bytearray()
    mask = bytearray()
    for row in reversed(px):
        for x in range(0, SIZE, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            xor.append((hi << 4) | lo)
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ludrane.ico")
    with open(out, "wb") as f:
        f.write(ico(draw()))
    print(out)
