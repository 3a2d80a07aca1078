#!/usr/bin/env python3
"""Draws the five 16x16 tree images as 24-bit BMP files next to this script.

Each picture is a 16-line grid of characters; every character names a colour of PALETTE.
Run it again after changing a picture: python3 assets/draw_bitmaps.py
"""
import os
import struct

PALETTE = {
    ".": (255, 255, 255),  # background
    "k": (0, 0, 0),
    "d": (128, 128, 128),
    "l": (192, 192, 192),
    "y": (255, 255, 0),
    "o": (200, 160, 0),
    "b": (0, 0, 160),
    "c": (0, 160, 200),
    "g": (0, 160, 0),
    "r": (200, 0, 0),
}

PICTURES = {
    "folderclosed.bmp": [
        "................",
        "................",
        "..kkkkk.........",
        ".kyyyyyk........",
        "kyyyyyyykkkkkk..",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kooooooooooooook",
        "kkkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
    ],
    "folderopen.bmp": [
        "................",
        "................",
        "..kkkkk.........",
        ".kyyyyyk........",
        "kyyyyyyykkkkkk..",
        "kyykkkkkkkkkkkkk",
        "kyk.yyyyyyyyyyk.",
        "kyk.yyyyyyyyyk..",
        "kk.yyyyyyyyyyk..",
        "kk.yyyyyyyyyk...",
        "k.yyyyyyyyyyk...",
        "k.oooooooooo....",
        "kkkkkkkkkkkk....",
        "................",
        "................",
        "................",
    ],
    "harddisk.bmp": [
        "................",
        "................",
        "................",
        "................",
        "................",
        "..kkkkkkkkkkkk..",
        ".kllllllllllllk.",
        "kllllllllllllldk",
        "kddddddddddddddk",
        "kdlllllllllgldk.",
        "kdlllllllllllddk",
        "kddddddddddddddk",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
    ],
    "shareddrive.bmp": [
        "................",
        "................",
        "..kkkkkkkkkkkk..",
        ".kllllllllllllk.",
        "kllllllllllllldk",
        "kddddddddddddddk",
        "kdlllllllllgldk.",
        "kddddddddddddddk",
        ".kkkkkkkkkkkkkk.",
        ".......kk.......",
        ".......kk.......",
        "..bbbbbbbbbbbb..",
        "..bccccccccccb..",
        "..bbbbbbbbbbbb..",
        "................",
        "................",
    ],
    "cdrom.bmp": [
        "................",
        ".....kkkkkk.....",
        "...kkllllllkk...",
        "..kllcllllrllk..",
        ".kllccllllrrllk.",
        ".klcclllllrrrlk.",
        "kllcllkkkklrrllk",
        "klllllk..klllllk",
        "klllllk..klllllk",
        "kllgglkkkklbbllk",
        ".klggglllllblbk.",
        ".kllgglllllbblk.",
        "..klllgllllbllk.",
        "...kkllllllkk...",
        ".....kkkkkk.....",
        "................",
    ],
}


def bmp_bytes(rows):
    width, height = len(rows[0]), len(rows)
    row_size = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for line in reversed(rows):  # BMP rows run bottom-up
        assert len(line) == width
        for ch in line:
            r, g, b = PALETTE[ch]
            pixels += bytes((b, g, r))
        pixels += b"\0" * (row_size - width * 3)
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                              2835, 2835, 0, 0)
    return file_header + info_header + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rows in PICTURES.items():
        assert len(rows) == 16
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp_bytes(rows))


if __name__ == "__main__":
    main()
