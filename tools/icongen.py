#!/usr/bin/env python3
"""Writes the patcher's icon group: one 32x32 picture (an ember over a disc)
at 16 colours and at 256 colours, into resources/orvane.ico."""
import math
import struct
import sys

SIZE = 32


def picture(x, y):
    """Colour of a pixel as (r, g, b), or None where the icon is transparent."""
    cx, cy = x - 15.5, y - 15.5
    r = math.hypot(cx, cy)
    if r > 15:
        return None
    # A flame-shaped ember in the middle of a dark disc.
    flame = (abs(cx) < 7 - (cy + 8) * 0.35) and -12 < cy < 11
    if flame:
        heat = (cy + 12) / 23.0
        return (255, int(220 - 150 * heat), int(60 - 50 * heat))
    shade = int(40 + 60 * (1 - r / 15))
    return (shade // 2, shade // 2, shade + 30)


def palette16():
    return [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
            (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
            (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    colours = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                colours.append((r * 51, g * 51, b * 51))
    for i in range(256 - len(colours)):
        v = i * 255 // 39
        colours.append((v, v, v))
    return colours


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def image(bits):
    palette = palette16() if bits == 4 else palette256()
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, bits, 0, 0, 0, 0, len(palette), 0)
    colours = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in palette)
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):  # bottom-up rows
        row = [picture(x, y) for x in range(SIZE)]
        indices = [0 if c is None else nearest(c, palette) for c in row]
        if bits == 4:
            xor += bytes((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2))
        else:
            xor += bytes(indices)
        m = 0
        for x, c in enumerate(row):
            if c is None:
                m |= 1 << (31 - x)
        mask += struct.pack('>I', m)
    return header + colours + bytes(xor) + bytes(mask), len(palette)


def main(path):
    images = [image(4), image(8)]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (blob, colours) in images:
        data += struct.pack('<BBBBHHII', SIZE, SIZE, colours if colours < 256 else 0, 0, 1,
                            4 if colours == 16 else 8, len(blob), offset)
        offset += len(blob)
    data += b''.join(blob for blob, _ in images)
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/orvane.ico')
