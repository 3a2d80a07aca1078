#!/usr/bin/env python3
"""Draws the five 16x16 tree images as 32-bit BMP files with an alpha channel next to this script.

Each picture is a 16-line grid of characters; every character names a colour of PALETTE. The
background is transparent, around the shape and where it shows through (the gap inside an open
folder, the hole of a disc). The files carry a version 4 header with bit fields, the alpha mask
among them, which image lists draw blended.
Run it again after changing a picture: python3 assets/draw_bitmaps.py
"""
import os
import struct

PALETTE = {
    ".": None,  # background: transparent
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
    pixels = bytearray()
    for y in reversed(range(height)):  # BMP rows run bottom-up
        line = rows[y]
        assert len(line) == width
        for ch in line:
            r, g, b = PALETTE[ch] if ch != "." else (0, 0, 0)  # no colour where transparent
            pixels += bytes((b, g, r, 0 if ch == "." else 255))
    header_size = 14 + 108
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    bi_bitfields, lcs_srgb = 3, 0x73524742
    info_header = struct.pack("<IiiHHIIiiII", 108, width, height, 1, 32, bi_bitfields,
                              len(pixels), 2835, 2835, 0, 0)
    info_header += struct.pack("<IIIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                               lcs_srgb)
    info_header += bytes(36 + 12)  # end points and gamma, unused with sRGB
    assert len(info_header) == 108
    return file_header + info_header + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rows in PICTURES.items():
        assert len(rows) == 16
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp_bytes(rows))


if __name__ == "__main__":
    main()
