#!/usr/bin/env python3
"""Converts an uncompressed 24- or 32-bit BMP (as the test robot saves
screenshots) to PNG, with the standard library only.

    bmp_to_png.py INPUT.bmp OUTPUT.png
"""
import struct
import sys
import zlib


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression != 0:
        raise ValueError("only uncompressed 24- and 32-bit BMP files")
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row_at = offset + stride * (abs(height) - 1 - y if height > 0 else y)
        row = data[row_at:row_at + width * step]
        rgb = bytearray()
        for x in range(0, len(row), step):
            rgb += bytes((row[x + 2], row[x + 1], row[x]))
        rows.append(bytes(rgb))
    return width, abs(height), rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: bmp_to_png.py INPUT.bmp OUTPUT.png\n")
        return 2
    write_png(sys.argv[2], *read_bmp(sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
