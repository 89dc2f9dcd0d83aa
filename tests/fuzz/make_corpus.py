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

# Lua-text tables written by hand; the writer-* seeds beside them were written by lua::LuaTable::write.
lua_texts = {
    "hand-level": b"filename = \"level1.lua\"\nlocal w = 2\nobjects = {\n  {x = 1, y = 2, width = w},\n"
                  b"  {x = 3, y = -4.5e2, width = w * 2, name = 'crate\\n\\\"1\\\"'},\n}\n",
    "loop": b"while true do end\n",
    "recursion": b"f = function() return f() end\nf()\n",
    "memory": b"s = 'xxxxxxxxxxxxxxxx' " + b" ".join([b"s = s .. s"] * 30) + b"\n",
    "string-method": b"x = ('a'):rep(40):find(('(.-)'):rep(30) .. 'b')\n",
    "extreme-keys": b"low = -2147483648\nkeys = {[1e30] = 1, [-1e30] = 2, [-2147483648] = 3, [2^31] = 4, [0/0 == 0/0 and 1 or 2] = 5}\n",
    "chains": b"a = 1\nx = " + b" and ".join([b"a"] * 200) + b"\nif a == 0 then y = 0 " +
              b" ".join([b"elseif a == 2 then y = 2"] * 100) + b" else y = 1 end\n",
    "syntax-error": b"volume = \n",
    "precompiled": b"\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00",
    "top-level-keys": b"_G = 1\n[\"x\"] = 2\n",
}
for name, text in lua_texts.items():
    write("luatable", name, text)
