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
