#!/usr/bin/env python3
"""make_cases.py -- broken and odd pictures made from one of the game's own, with what the game says

Usage: make_cases.py OUT_DIR [SOURCE_DIR]

Writes OUT_DIR/<case>.png for every case and OUT_DIR/cases.tsv, one line a case:
    <case>\t<the first line the game prints when that file stands in for PICTURE>
or
    <case>\tloads\t<digest of the pixels it decodes to>
A case that loads has the size the game draws PICTURE at, so it can stand in for it. The digest is
FNV-1a of 64 bits over the width, the height and every pixel's ARGB8888 value, row by row, each as
four bytes, the least significant first (as tests/gamelib/test_pictures.cpp takes it).
SOURCE_DIR is the game's folder (by default the one this script is in), where PICTURE is read.
Standard library only: the odd pictures are re-encoded here with zlib.
"""
import os
import struct
import sys
import zlib

PICTURE = "images/tank/tankup.png"
ERROR = 'Exception caught: Cannot load picture "%s": ' % PICTURE
SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Adam7: each pass's first column and row, and its steps.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
          (0, 1, 1, 2)]


def chunk(kind, data, length=None):
    """A chunk; length, where given, is what its length field claims instead of the truth."""
    body = kind + data
    return (struct.pack(">I", len(data) if length is None else length) + body +
            struct.pack(">I", zlib.crc32(body)))


def chunks(png):
    """The file's chunks as (type, data) pairs, after the signature."""
    found, at = [], 8
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        found.append((png[at + 4:at + 8], png[at + 8:at + 8 + length]))
        at += 12 + length
    return found


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_rgba(png):
    """The pixels of an 8-bit RGBA or RGB picture, not interlaced: (width, height, rows of
    (r, g, b, a) tuples)."""
    parts = chunks(png)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", parts[0][1])
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit("make_cases.py: %s is not an 8-bit RGB or RGBA picture" % PICTURE)
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(data for kind, data in parts if kind == b"IDAT"))
    stride = width * channels
    rows, above, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            upper_left = above[i - channels] if i >= channels else 0
            line[i] = (line[i] + [0, left, above[i], (left + above[i]) // 2,
                                  paeth(left, above[i], upper_left)][kind]) & 0xff
        rows.append([tuple(line[x * channels:(x + 1) * channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        above = line
    return width, height, rows


def digest(rows):
    """The digest of pixels given as (r, g, b, a) tuples."""
    value = 0xcbf29ce484222325

    def add(number):
        nonlocal value
        for _ in range(4):
            value = ((value ^ (number & 0xff)) * 0x100000001b3) & 0xffffffffffffffff
            number >>= 8

    add(len(rows[0]))
    add(len(rows))
    for row in rows:
        for r, g, b, a in row:
            add(a << 24 | r << 16 | g << 8 | b)
    return "%016x" % value


def filtered(lines, step, every_filter):
    """The scanlines of one pass, each with its filter byte: none, or, with every_filter, each of
    the five filters in turn (none, Sub, Up, Average, Paeth); step is the bytes of a pixel."""
    data, above = b"", bytes(len(lines[0]) if lines else 0)
    for y, line in enumerate(lines):
        kind = y % 5 if every_filter else 0
        out = bytearray([kind])
        for i, value in enumerate(line):
            left = line[i - step] if i >= step else 0
            upper_left = above[i - step] if i >= step else 0
            out.append((value - [0, left, above[i], (left + above[i]) // 2,
                                 paeth(left, above[i], upper_left)][kind]) & 0xff)
        data += bytes(out)
        above = line
    return data


def encode(samples, width, height, colour, depth=8, interlace=0, before=b"", after=b"",
           every_filter=False):
    """A PNG file; samples(x, y) gives a pixel's samples, each of depth bits (depth 8 or 16).
    before goes between the header and the pixels, after between the pixels and the end. Rows are
    unfiltered, as the game's pictures are, unless every_filter asks for all five in turn."""
    size = depth // 8
    step = size * {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]

    def scanlines(x0, y0, dx, dy):
        if x0 >= width or y0 >= height:
            return b""
        return filtered([b"".join(b"".join(s.to_bytes(size, "big") for s in samples(x, y))
                                  for x in range(x0, width, dx))
                         for y in range(y0, height, dy)], step, every_filter)

    if interlace:
        raw = b"".join(scanlines(*p) for p in PASSES)
    else:
        raw = scanlines(0, 0, 1, 1)
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (SIGNATURE + chunk(b"IHDR", header) + before + chunk(b"IDAT", zlib.compress(raw, 9)) +
            after + chunk(b"IEND", b""))


def header_only(width, height):
    """The signature and a header claiming that size of RGBA pixels, and the end."""
    return (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IEND", b""))


def bad_crc(png, kind):
    """The file with the checksum of its first chunk of that type changed."""
    at = 8
    while png[at + 4:at + 8] != kind:
        at += 12 + struct.unpack(">I", png[at:at + 4])[0]
    end = at + 12 + struct.unpack(">I", png[at:at + 4])[0]
    return png[:end - 1] + bytes([png[end - 1] ^ 0xff]) + png[end:]


# Valid contents for each metadata chunk whose length is made to run past the end.
METADATA = {
    b"tEXt": b"Comment\x00Kestrow",
    b"zTXt": b"Comment\x00\x00" + zlib.compress(b"Kestrow"),
    b"iTXt": b"Comment\x00\x00\x00en\x00Comment\x00Kestrow",
    b"gAMA": struct.pack(">I", 45455),
    b"pHYs": struct.pack(">IIB", 2835, 2835, 1),
    b"sRGB": b"\x00",
    b"iCCP": b"Kestrow\x00\x00" + zlib.compress(b"\x00" * 128),
    b"tIME": struct.pack(">HBBBBB", 2026, 1, 1, 12, 0, 0),
    b"bKGD": struct.pack(">HHH", 0, 0, 0),
}


def cases(source):
    """(name, bytes, expected) for every case; expected is the reason or ("loads", digest)."""
    original = open(os.path.join(source, PICTURE), "rb").read()
    width, height, rows = read_rgba(original)
    loads = ("loads", digest(rows))
    rgba = lambda x, y: rows[y][x]
    whole = encode(rgba, width, height, 6)
    head = whole[:33]  # the signature and the header
    compressed = chunks(whole)[1][1]
    yield "original", original, loads
    yield "empty", b"", "the file is empty"
    yield "not-png", b"Kestrow picture placeholder\n", "not a PNG picture"
    yield "signature-only", original[:12], "the file is cut short"
    yield "cut-off", original[:len(original) // 2], "the file is cut short"
    yield "no-end", whole[:-12], "the file is cut short"
    yield "cut-end-header", whole[:-6], "the file is cut short"
    yield "garbage-chunk", head + b"\x01" * 16, \
        "the file is damaged: a chunk the picture cannot do without is of no known kind"
    yield "huge", header_only(100000, 100000), \
        "its header claims an absurd size of 100000 x 100000 pixels"
    yield "too-wide", header_only(8193, 32), "its header claims an absurd size of 8193 x 32 pixels"
    yield "flat", header_only(0, 32), "its header claims an absurd size of 0 x 32 pixels"
    yield "largest-header", header_only(8192, 8192), \
        "it is 8192 x 8192 pixels, but the game draws it at 32 x 32"
    yield "wrong-size", encode(lambda x, y: rows[y % height][x % width], 64, 32, 6), \
        "it is 64 x 32 pixels, but the game draws it at 32 x 32"
    text = METADATA[b"tEXt"]
    yield "long-chunk", head + chunk(b"tEXt", text, len(text) + 1), "the file is cut short"
    yield "cut-chunk", head + chunk(b"tEXt", text)[:15], "the file is cut short"
    # Each metadata chunk claiming the rest of the file and a byte more.
    for kind, data in METADATA.items():
        rest = whole[33:]
        yield "long-" + kind.decode(), head + chunk(kind, data, len(data) + 4 + len(rest) + 1) + \
            rest, "the file is cut short"
    yield "longest-tEXt", head + chunk(b"tEXt", text, 0x7fffffff) + whole[33:], \
        "the file holds notes far longer than any picture needs"
    # Notes longer than the decoder keeps (256 KiB), whole and in its place.
    yield "large-tEXt", head + chunk(b"tEXt", b"Comment\x00" + b"K" * (256 << 10)) + whole[33:], \
        "the file holds notes far longer than any picture needs"
    yield "long-IDAT", head + chunk(b"IDAT", compressed, len(compressed) + 1), \
        "the file is cut short"
    yield "zlib-cut", head + chunk(b"IDAT", compressed[:len(compressed) // 2]) + \
        chunk(b"IEND", b""), "the file is damaged: its pixels stop before the picture ends"
    # The first block of the stream given a block type that does not exist.
    damaged = compressed[:2] + bytes([compressed[2] | 0x07]) + compressed[3:]
    yield "zlib-damaged", head + chunk(b"IDAT", damaged) + chunk(b"IEND", b""), \
        "the file is damaged: its pixels cannot be unpacked"
    yield "crc-IHDR", bad_crc(whole, b"IHDR"), \
        "the file is damaged: the checksum of a chunk the picture needs does not match"
    yield "crc-IDAT", bad_crc(whole, b"IDAT"), \
        "the file is damaged: the checksum of a chunk the picture needs does not match"
    yield "crc-tEXt", bad_crc(encode(rgba, width, height, 6, before=chunk(b"tEXt", text)),
                              b"tEXt"), loads
    yield "metadata", encode(rgba, width, height, 6, before=b"".join(
        chunk(kind, data) for kind, data in METADATA.items() if kind != b"sRGB"),
        after=chunk(b"tEXt", text)), loads
    yield "interlaced", encode(rgba, width, height, 6, interlace=1), loads
    # The game's pictures are stored unfiltered: every filter is unfiltered the same everywhere.
    yield "filters", encode(rgba, width, height, 6, every_filter=True), loads
    yield "rgb-filters", encode(lambda x, y: rows[y][x][:3], width, height, 2, every_filter=True), \
        ("loads", digest([[p[:3] + (255,) for p in row] for row in rows]))
    yield "interlaced-filters", encode(rgba, width, height, 6, interlace=1, every_filter=True), loads
    yield "16-bit", encode(lambda x, y: [s * 257 for s in rows[y][x]], width, height, 6,
                           depth=16), loads
    yield "16-bit-interlaced", encode(lambda x, y: [s * 257 for s in rows[y][x]], width, height,
                                      6, depth=16, interlace=1), loads
    # Grey: the green of each pixel, with the grey of the top left pixel see-through.
    key = rows[0][0][1]
    yield "grey-trns", encode(lambda x, y: [rows[y][x][1]], width, height, 0,
                              before=chunk(b"tRNS", struct.pack(">H", key))), \
        ("loads", digest([[(g, g, g, 0 if g == key else 255) for _, g, _, _ in row]
                          for row in rows]))
    yield "rgb-trns", encode(lambda x, y: rows[y][x][:3], width, height, 2,
                             before=chunk(b"tRNS", struct.pack(">HHH", *rows[0][0][:3]))), \
        ("loads", digest([[p[:3] + (0 if p[:3] == rows[0][0][:3] else 255,) for p in row]
                          for row in rows]))
    # A palette of the picture's colours, kept to 256 by dropping low bits, alpha in tRNS.
    palette = []

    def index(x, y):
        r, g, b, a = rows[y][x]
        entry = (r & 0xe0, g & 0xe0, b & 0xc0, a & 0x80 and 255)
        if entry not in palette:
            palette.append(entry)
        return [palette.index(entry)]

    indexed = [[index(x, y)[0] for x in range(width)] for y in range(height)]
    if len(palette) > 256:
        sys.exit("make_cases.py: %s has too many colours for a palette" % PICTURE)
    plte = chunk(b"PLTE", b"".join(bytes(entry[:3]) for entry in palette))
    trns = chunk(b"tRNS", bytes(entry[3] for entry in palette))
    expected = ("loads", digest([[palette[i] for i in row] for row in indexed]))
    yield "palette-trns", encode(lambda x, y: [indexed[y][x]], width, height, 3,
                                 before=plte + trns), expected
    yield "palette-trns-interlaced", encode(lambda x, y: [indexed[y][x]], width, height, 3,
                                            interlace=1, before=plte + trns), expected


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.split("\n\n")[1])
    out = sys.argv[1]
    source = sys.argv[2] if len(sys.argv) == 3 else \
        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "cases.tsv"), "w") as table:
        for name, data, expected in cases(source):
            with open(os.path.join(out, name + ".png"), "wb") as picture:
                picture.write(data)
            line = "\t".join(expected) if isinstance(expected, tuple) else ERROR + expected
            table.write("%s\t%s\n" % (name, line))


if __name__ == "__main__":
    main()
