#!/usr/bin/env python3
"""Writes the seed corpora that no other tool makes. Run from anywhere: python3 tests/fuzz/make_corpus.py"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def huffman(lengths, symbols_by_length, bits):
    """A canonical Huffman stream: code lengths with their symbol counts, the symbols, the bit count, bits."""
    out = bytearray([len(lengths)])
    for length in lengths:
        out += struct.pack("<BH", length, len(symbols_by_length[length]))
    for length in lengths:
        for s in symbols_by_length[length]:
            out += struct.pack("<H", s)
    out += struct.pack("<i", len(bits))
    packed = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        if b:
            packed[i // 8] |= 1 << (i % 8)
    return bytes(out + packed)


# Two symbols of length 1: codes 0 and 1.
write("huffman16", "two-symbols", huffman([1], {1: [5, 7]}, [0, 1, 1, 0, 0, 1, 0, 1]))
# Lengths 1, 2, 2: codes 0, 10, 11 (sent most significant bit first).
write("huffman16", "three-symbols", huffman([1, 2], {1: [0], 2: [300, 65535]}, [0, 1, 0, 1, 1, 0, 0]))
# One symbol of length 0 repeats without bits.
write("huffman16", "single-symbol", huffman([0], {0: [42]}, []))
# An empty description.
write("huffman16", "empty", bytes([0]) + struct.pack("<i", 0))


# --- image readers ---------------------------------------------------------------------------------------------
# BMP, TGA and PNG seeds come from ImageMagick (its own convert, not a stand-in earlier on the path) where it is
# installed; the layouts it does not write, and NTX and PVR, from the small writers below.

import shutil
import subprocess
import tempfile

IMAGEMAGICK = "/usr/bin/convert"


def imagemagick(target, name, options):
    """A 7 x 5 picture with a gradient alpha, written by ImageMagick with the options."""
    if not os.path.exists(IMAGEMAGICK):
        print("no ImageMagick: seed %s/%s not made" % (target, name))
        return
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source.png")
        subprocess.run([IMAGEMAGICK, "-size", "7x5", "-seed", "3", "plasma:fractal", "(", "-size", "5x7",
                        "gradient:white-black", "-rotate", "90", ")", "-alpha", "off", "-compose", "CopyOpacity",
                        "-composite", "-depth", "8", source], check=True)
        out = os.path.join(tmp, "out." + name.rsplit(".", 1)[-1])
        prefix, _, _ = name.partition(":") if ":" in name else ("", "", "")
        subprocess.run([IMAGEMAGICK, "-quiet", source] + options + [(prefix + ":" if prefix else "") + out], check=True)
        with open(out, "rb") as f:
            write(target, name.split(":")[-1], f.read())


def le16(*values):
    return b"".join(struct.pack("<H", v & 0xFFFF) for v in values)


def le32(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def pixels(count, size):
    return bytes((i * 37 + 11) & 255 for i in range(count * size))


imagemagick("image_bmp", "BMP3:rgb24.bmp", ["-alpha", "off", "-type", "TrueColor", "-compress", "None"])
imagemagick("image_bmp", "BMP3:palette8.bmp", ["-alpha", "off", "-colors", "30", "-type", "Palette", "-compress", "None"])
imagemagick("image_bmp", "BMP3:palette4.bmp", ["-alpha", "off", "-colors", "9", "-type", "Palette", "-compress", "None"])
imagemagick("image_tga", "rgba-rle.tga", ["-type", "TrueColorAlpha", "-compress", "RLE"])
imagemagick("image_tga", "rgb.tga", ["-alpha", "off", "-type", "TrueColor", "-compress", "None"])
imagemagick("image_tga", "palette-rle.tga", ["-alpha", "off", "-colors", "20", "-type", "Palette", "-compress", "RLE"])
imagemagick("image_tga", "grey-top.tga", ["-colorspace", "Gray", "-alpha", "off", "-orient", "TopLeft"])
imagemagick("image_png", "rgba8.png", ["-define", "png:color-type=6"])
imagemagick("image_png", "rgb8.png", ["-alpha", "off", "-define", "png:color-type=2"])
imagemagick("image_png", "palette-alpha.png", ["-colors", "40"])
imagemagick("image_png", "grey2.png", ["-colorspace", "Gray", "-alpha", "off", "-define", "png:color-type=0",
                                       "-define", "png:bit-depth=2"])
imagemagick("image_png", "rgb16.png", ["-alpha", "off", "-define", "png:color-type=2", "-define", "png:bit-depth=16"])
imagemagick("image_png", "interlaced.png", ["-interlace", "PNG", "-define", "png:color-type=4"])


def bmp(width, height, bits, body, info=40):
    """A BMP with a 40-byte (or the old 12-byte) info header; body is the palette and the rows."""
    if info == 12:
        header = le32(12) + le16(width, height, 1, bits)
    else:
        header = le32(40, width, height) + le16(1, bits) + le32(0, len(body), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return b"BM" + le32(offset + len(body), 0, offset) + header + body


def padded(rows, row_bytes):
    pad = (-row_bytes) % 4
    return b"".join(rows[i * row_bytes:(i + 1) * row_bytes] + b"\0" * pad for i in range(len(rows) // row_bytes))


write("image_bmp", "rgb16.bmp", bmp(3, 2, 16, padded(pixels(6, 2), 6)))
write("image_bmp", "xrgb32.bmp", bmp(3, 2, 32, pixels(6, 4)))
write("image_bmp", "os2-rgb24.bmp", bmp(3, 2, 24, padded(pixels(6, 3), 9), info=12))


def tga(image_type, width, height, depth, descriptor, body, map_type=0, map_length=0, entry_bits=0):
    return (bytes([0, map_type, image_type]) + le16(0, map_length) + bytes([entry_bits]) + le16(0, 0, width, height) +
            bytes([depth, descriptor]) + body)


write("image_tga", "rgb16.tga", tga(2, 3, 2, 16, 0x20, pixels(6, 2)))
write("image_tga", "map16.tga", tga(1, 3, 2, 8, 0, pixels(4, 2) + bytes([0, 1, 2, 3, 2, 1]), 1, 4, 16))


def canonical_huffman(units):
    """A Huffman16 stream of the units: every distinct unit gets a code of the same length."""
    symbols = sorted(set(units))
    length = max(1, (len(symbols) - 1).bit_length())
    codes = {s: i for i, s in enumerate(symbols)}
    bits = []
    for u in units:
        bits += [(codes[u] >> (length - 1 - k)) & 1 for k in range(length)]
    return huffman([length], {length: symbols}, bits)


def ntx(width, height, surface_format, palette_entries, body, packed=False):
    header = le16(260, width, height, surface_format, palette_entries, 3 if packed else 1, 0)
    if not packed:
        return header + body
    body = body + b"\0" * (len(body) % 2)
    units = [body[i] | body[i + 1] << 8 for i in range(0, len(body), 2)]
    return header + le32(len(units)) + canonical_huffman(units)


A8R8G8B8, A4R4G4B4, R5G6B5, X8R8G8B8, A16B16G16R16F = 3, 16, 7, 4, 36
write("image_ntx", "argb.ntx", ntx(3, 2, A8R8G8B8, 0, pixels(6, 4)))
write("image_ntx", "rgb565.ntx", ntx(3, 2, R5G6B5, 0, pixels(6, 2)))
write("image_ntx", "xrgb-packed.ntx", ntx(4, 2, X8R8G8B8, 0, pixels(8, 4), packed=True))
write("image_ntx", "palette-argb4444.ntx", ntx(3, 2, A4R4G4B4, 4, pixels(4, 2) + bytes([0, 1, 2, 3, 2, 1])))
write("image_ntx", "half-float.ntx", ntx(2, 1, A16B16G16R16F, 0, le16(0x3C00, 0x3800, 0x0000, 0x7C00,
                                                                         0x7E00, 0xBC00, 0x3555, 0x3C00)))


def pvr(width, height, mip_maps, flags, bits, surfaces, body):
    return le32(52, height, width, mip_maps, flags, len(body), bits, 0, 0, 0, 0, 0x21525650, surfaces) + body


write("image_pvr", "rgb565-mips.pvr", pvr(4, 2, 2, 0x13, 16, 1, pixels(4 * 2 + 2 * 1 + 1, 2)))
write("image_pvr", "abgr.pvr", pvr(3, 2, 0, 0x12, 32, 1, pixels(6, 4)))
write("image_pvr", "etc1.pvr", pvr(4, 4, 0, 0x36, 4, 1, bytes([0xF8, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00])))
write("image_pvr", "pvrtc4.pvr", pvr(8, 8, 0, 0x19 | 0x8000, 4, 1, pixels(8, 4)))
write("image_pvr", "cube-l8.pvr", pvr(2, 2, 0, 0x16 | 0x1000, 8, 6, pixels(24, 1)))


# --- effect files ----------------------------------------------------------------------------------------------
# The effects of the demo data (copied as they are) and small files for the parser's other paths.

shaders = os.path.join(here, "..", "..", "data", "shaders")
os.makedirs(os.path.join(here, "corpus", "effect_file"), exist_ok=True)
for name in sorted(os.listdir(shaders)):
    if name.endswith(".fx") or name.endswith(".fxh"):
        shutil.copyfile(os.path.join(shaders, name), os.path.join(here, "corpus", "effect_file", name))
write("effect_file", "one-line.fx", b"technique T{pass P{VertexShader=a.vs;PixelShader=a.fs;EnableBlending=TRUE;}}")
write("effect_file", "directives.fx", b"#version 100\n#define A\n#pragma B\nsort = backtofront ;\npriority = 3 ;\n"
      b"technique T {\n#ifdef A\n pass P { CullFace = FRONT ; }\n#else\n pass Q { }\n#endif\n}\n")
write("effect_file", "include.fx", b"// #include \"none\"\n#include \"a.fxh\"\n")
write("effect_file", "unclosed.fx", b"technique T { pass P { DepthFunc = LEQUAL ;")
write("effect_file", "bad-property.fx", b"priority = ; technique { }")
write("effect_file", "moveuv.fx", b"#define ENABLE_MOVEUV\ntechnique T { pass P { BlendFuncSrc = SRC_ALPHA ; } }")
