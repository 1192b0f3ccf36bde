#!/usr/bin/env python3
"""Generates the progress window's animation clip: a silent RIFF AVI of one
video stream, 260x40 pixels, 17 frames at 10 frames per second, RLE8 with a
16-colour palette. A page travels from a parcel to a folder while a row of
lamps fills beneath it.

    avigen.py OUTPUT.avi
"""
import struct
import sys

WIDTH, HEIGHT, FRAMES = 260, 40, 17
MICROSECONDS_PER_FRAME = 100000

# Index 0 is the top-left pixel, which the control makes transparent.
PALETTE = [
    (192, 192, 192),  # 0 background (dialog grey)
    (0, 0, 0),        # 1 outline
    (255, 255, 255),  # 2 paper
    (128, 128, 128),  # 3 text lines, lamp off
    (160, 100, 40),   # 4 parcel
    (200, 150, 80),   # 5 parcel light side
    (230, 190, 40),   # 6 folder
    (250, 225, 110),  # 7 folder front
    (0, 120, 0),      # 8 lamp on (dark)
    (0, 200, 0),      # 9 lamp on
    (0, 0, 160),      # 10 page corner
    (96, 96, 96),     # 11 shadow
    (224, 224, 224),  # 12 highlight
    (120, 60, 20),    # 13 parcel tape
    (170, 130, 20),   # 14 folder back
    (64, 64, 64),     # 15 dark grey
]


def rect(pixels, x0, y0, x1, y1, colour):
    """Fills x0..x1-1, y0..y1-1 (top-down rows), clipped to the frame."""
    for y in range(max(0, y0), min(HEIGHT, y1)):
        row = pixels[y]
        for x in range(max(0, x0), min(WIDTH, x1)):
            row[x] = colour


def framed(pixels, x0, y0, x1, y1, fill):
    rect(pixels, x0, y0, x1, y1, 1)
    rect(pixels, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)


# The clip is taller than its control, which shows about the middle 32 rows;
# the pictures keep to rows 4 to 35.
def parcel_flaps(pixels):
    framed(pixels, 2, 8, 22, 13, 5)
    framed(pixels, 30, 8, 50, 13, 5)


def parcel_body(pixels):
    framed(pixels, 6, 12, 46, 36, 4)
    rect(pixels, 7, 13, 45, 17, 5)
    rect(pixels, 24, 13, 28, 35, 13)


def folder_back(pixels):
    framed(pixels, 214, 10, 234, 15, 14)
    framed(pixels, 214, 14, 256, 36, 14)


def folder_front(pixels):
    framed(pixels, 214, 20, 256, 36, 7)


def page(pixels, x, y):
    rect(pixels, x + 2, y + 2, x + 16, y + 20, 11)  # shadow
    framed(pixels, x, y, x + 14, y + 18, 2)
    for line in range(4):
        rect(pixels, x + 3, y + 4 + 3 * line, x + 11 - (line % 2) * 3, y + 5 + 3 * line, 3)
    rect(pixels, x + 10, y + 1, x + 13, y + 4, 10)


def lamps(pixels, lit):
    for i in range(FRAMES - 1):
        x = 58 + i * 9
        framed(pixels, x, 29, x + 7, 33, 9 if i < lit else 3)


def frame_pixels(n):
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]
    parcel_flaps(pixels)
    folder_back(pixels)
    lamps(pixels, n)
    # The page rises out of the parcel, arcs over and drops into the folder,
    # passing behind the parcel's and the folder's fronts.
    t = n / (FRAMES - 1)
    x = round(28 + t * (220 - 28))
    y = round(14 - 40 * t * (1 - t))
    page(pixels, x, y)
    parcel_body(pixels)
    folder_front(pixels)
    return pixels


def rle8(pixels):
    """Bottom-up RLE8: runs of equal indices, an end of line after each row
    but the last, which ends the bitmap."""
    out = bytearray()
    for row_index, row in enumerate(reversed(pixels)):
        x = 0
        while x < WIDTH:
            run = 1
            while x + run < WIDTH and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\x00\x01" if row_index == HEIGHT - 1 else b"\x00\x00"
    return bytes(out)


def chunk(fourcc, data):
    pad = b"\x00" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def riff_list(kind, fourcc, body):
    return kind + struct.pack("<I", len(body) + 4) + fourcc + body


def build_clip():
    frames = [rle8(frame_pixels(n)) for n in range(FRAMES)]
    largest = max(len(f) for f in frames)
    avih = struct.pack(
        "<14I", MICROSECONDS_PER_FRAME, largest * 10, 0, 0x10, FRAMES, 0, 1, largest,
        WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = b"vids" + b"RLE " + struct.pack(
        "<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, 10, 0, FRAMES, largest, 0xFFFFFFFF, 0,
        0, 0, WIDTH, HEIGHT)
    # biSizeImage holds the largest compressed frame: the platform's RLE
    # decoder reads no further than it, and draws nothing when it is 0.
    strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 1, largest, 0, 0, len(PALETTE), 0)
    strf += b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    hdrl = riff_list(b"LIST", b"hdrl",
                     chunk(b"avih", avih) + riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_body = b""
    index = b""
    for data in frames:
        offset = 4 + len(movi_body)  # from the 'movi' tag
        index += b"00dc" + struct.pack("<III", 0x10, offset, len(data))
        movi_body += chunk(b"00dc", data)
    movi = riff_list(b"LIST", b"movi", movi_body)
    return riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", index))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: avigen.py OUTPUT.avi\n")
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(build_clip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
