#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target: small valid inputs of each kind, so the fuzzer
starts from the structures the readers expect. Usage: make-corpus.py OUTPUT_FOLDER"""
import os
import struct
import subprocess
import sys
import zlib


def png(width, height, rgb=(255, 0, 0), pixels=True):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height)) if pixels else b"\0\0\0\0"
    return head + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def bmp(width, height, bits=24):
    stride = (width * bits // 8 + 3) // 4 * 4
    pixels = b"\x00\x80\xff" * width
    pixels = (pixels + b"\0" * (stride - len(pixels))) * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def gif(width, height):
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\xff\0\0\0\0\xff"
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    # LZW with a clear code before every pixel keeps the codes 3 bits wide.
    bits, count = 0, 0
    codes = [4] + [4, 0] * (width * height) + [5]
    for code in codes:
        bits |= code << count
        count += 3
    data = bits.to_bytes((count + 7) // 8, "little")
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return out + b"\x02" + blocks + b"\0;"


def ico(image):
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 4, 4, 0, 0, 1, 32, len(image), 22) + image


def tiff(width, height):
    pixels = b"\x20\x40\x80" * width * height
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, 8), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, len(pixels))]
    ifd = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHI", tag, kind, n) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
        for tag, kind, n, value in entries) + b"\0\0\0\0"
    return b"II*\0" + struct.pack("<I", 8 + len(pixels)) + pixels + ifd


def jpeg(folder):
    try:
        path = os.path.join(folder, "seed.jpg")
        subprocess.run(["convert", "-size", "16x12", "gradient:red-blue", path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        return data
    except (OSError, subprocess.CalledProcessError):
        # A minimal baseline header without scan data: readers still see the markers.
        return bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffc0000b080008000801011100ffd9")


def wmf(placeable=True):
    def record(function, *params):
        return struct.pack("<IH", 3 + len(params), function) + b"".join(struct.pack("<h", p) for p in params)
    records = (record(0x020B, 0, 0) + record(0x020C, 40, 60) + record(0x02FC, 0, 0x00ff, 0x0000, 0) +
               record(0x012D, 0) + record(0x041B, 40, 60, 0, 0) + record(0x0418, 30, 50, 10, 10) +
               record(0x0324, 3, 0, 0, 60, 40, 0, 40) + record(0x0521, 2, 0x6948, 5, 5) + record(0x0000))
    out = b""
    if placeable:
        header = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 60, 40, 96, 0)
        checksum = 0
        for i in range(0, 20, 2):
            checksum ^= struct.unpack_from("<H", header, i)[0]
        out = header + struct.pack("<H", checksum)
    return out + struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(records) // 2, 1, 7, 0) + records


def emf():
    def record(kind, *values):
        return struct.pack("<II", kind, 8 + 4 * len(values)) + b"".join(struct.pack("<i", v) for v in values)
    records = (record(39, 1, 0, 0x0000ff, 0) + record(37, 1) + record(43, 0, 0, 60, 40) +
               record(27, 5, 5) + record(54, 50, 35) + record(42, 10, 10, 30, 30) +
               record(86, 0, 0, 60, 40, 3, 0x00000000, 0x00280014, 0x0014003c) + record(14, 0, 16, 20))
    header = struct.pack("<II", 1, 88) + struct.pack("<8i", 0, 0, 59, 39, 0, 0, 1588, 1058)
    header += struct.pack("<IIIIHH", 0x464D4520, 0x10000, 88 + len(records), 9, 2, 0)
    header += struct.pack("<7i", 0, 0, 0, 1920, 1080, 508, 286)
    return header + records


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")

    os.makedirs(out, exist_ok=True)
    pictures = os.path.join(out, "fuzz_picture_image")
    small_png = png(6, 4)
    for name, data in [("small.png", small_png), ("bomb.png", png(30000, 30000, pixels=False)),
                       ("small.bmp", bmp(5, 3)), ("small.gif", gif(4, 3)), ("small.ico", ico(small_png)),
                       ("small.tif", tiff(3, 2)), ("small.jpg", jpeg(out)), ("placeable.wmf", wmf(True)),
                       ("standard.wmf", wmf(False)), ("shapes.emf", emf())]:
        write(pictures, name, data)

    shows = os.path.join(out, "fuzz_slide_show_file")
    write(shows, "records.vtl", b"a.png@1@0@2@1@10@20@30@40@A caption@7@\r\n"
                                b"b.bmp@0@1@0@0@0@0@0@0@@3@\n\nd@0@0@0@0@0@0@0@\n")
    write(shows, "short.vtl", b"a.png@3@2@1@0@5@6@7@\nb.bmp@-1@x@ 12@+4@")
    write(shows, "long.vtl", b"a.png@0@0@0@0@0@0@0@0@" + b"c" * 1500 + b"@7@\n")
    write(shows, "paths.vtl", b"a.png\nd\n/nonexistent@1@2@3@4@5@6@7@8@9@10@\n")

    regex = os.path.join(out, "fuzz_regex_matcher")
    pairs = [b"abc\x00123abc456", b"^A\x00Apple", b"abc$\x00xabc", b"ab*\x00abbb", b"(ab)*c\x00ababc",
             b"a|ab\x00ab", b"[]a]\x00]", b"[a-]\x00-", b"[^0-9]\x007", b".*abc\x00abd", b"\\.\x00a.b",
             b"(a|b)+c?d\x00xxababd", b"((a*)b|c)*$\x00aabcab", b"[\xe0-\xf0]x\x00\xe4x", b"\x00anything"]
    for i, pair in enumerate(pairs):
        write(regex, "pair%02d" % i, pair)

    fields = os.path.join(out, "fuzz_text_fields")
    font = struct.pack("<5i8B", -14, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0) + b"Arial".ljust(32, b"\0")
    for i, data in enumerate([b"12.5", b"-", b"+3e5", b"1 2", b"100,50,700,650,1,0", b"-10,-20,30,40,3,2",
                              font, b"VANTREL-HANDOFF 1\n/home/user/show.vtl", b"VANTREL-HANDOFF 1\n"]):
        write(fields, "seed%02d" % i, data)


if __name__ == "__main__":
    main()
