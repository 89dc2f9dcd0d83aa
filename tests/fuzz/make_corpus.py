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

# Particle description files.
PARTICLE_KEYS = [
    ("systemMaxEmissions", "3"),
    ("systemRate", "CONSTANT 2"),
    ("systemStopTime", "CONSTANT -1"),
    ("systemLifeTime", "RANGE 4 5"),
    ("emissionMaxParticles", "20"),
    ("emissionRate", "Range 10 12"),
    ("emissionStopTime", "CONSTANT 1.5"),
    ("emissionLifeTime", "CONSTANT 3"),
    ("emissionPosition", "BOX -1 -2 -3 1 2 3"),
    ("particleAlignedToUserNormal", "false"),
    ("particleUserNormal", "0 0 1"),
    ("particleLifeTime", "RANGE 0.5 0.75"),
    ("particleStartVelocity", "SPHERE 0 5 0 1 2"),
    ("particleStartPosition", "POINT 0.125 0 -0.25"),
    ("particleStartSize", "CONSTANT 0.3"),
    ("particleEndSize", "CONSTANT 0.9"),
    ("particleStartAlpha", "CONSTANT 1"),
    ("particleEndAlpha", "CONSTANT 0"),
    ("particleStartColor", "POINT 1 0.5 0.25"),
    ("particleEndColor", "LINE 0 0 0 1 1 1"),
    ("particleSpriteElasticity", "CONSTANT 0"),
    ("particleSpriteRotation", "RANGE 0 360"),
    ("particleSpriteStartRotationSpeed", "CONSTANT 90"),
    ("particleSpriteEndRotationSpeed", "CONSTANT -90"),
    ("gravity", "-9.8"),
    ("wind", "0.5 0 0.25"),
    ("textureFrameRate", "12.5"),
    ("textureFrames", "4"),
    ("textureAnimation", "LOOP"),
    ("textureView", "WORLDUP"),
    ("emissionLimitKill", "OLDEST"),
    ("systemLimitKill", "NONE"),
    ("particleUpdateAlways", "true"),
    ("textureName", "spark.tga"),
    ("shaderName", "particle"),
]


def description(**changes):
    lines = ["-- a particle description"]
    for key, value in PARTICLE_KEYS:
        value = changes.get(key, value)
        if value is not None:
            lines.append("%s = %s" % (key, value))
    return ("\n".join(lines) + "\n").encode()


write("particle_description", "valid", description())
write("particle_description", "shapes", description(
    emissionPosition="cylinder 0 0 0 0 1 0 0.5 1", particleStartPosition="DISK 0 0 0 0 1 0 0 2",
    particleStartVelocity="TRIANGLE 0 0 0 1 0 0 0 1 0", particleEndColor="RECTANGLE 0 0 0 1 0 0 0 1 0",
    systemRate="BOX_2D 0 0 1 1", emissionRate="CIRCLE_2D 0 0 1 2", textureAnimation="LIFE",
    textureFrames="9", textureView="CAMERAUP", systemLimitKill="RANDOM", emissionLimitKill="NONE"))
write("particle_description", "elastic", description(
    particleSpriteElasticity="CONSTANT 0.1", particleSpriteRotation="CONSTANT 0",
    particleSpriteStartRotationSpeed="CONSTANT 0", particleUpdateAlways="false", particleLifeTime="CONSTANT 0",
    textureAnimation="RANDOM", textureFrameRate="0", emissionLifeTime="CONSTANT 0.25"))
write("particle_description", "optional-keys-missing",
      description(particleAlignedToUserNormal=None, particleUserNormal=None, textureName=";"))
write("particle_description", "bad-domain", description(particleStartPosition="CIRCLE 1 2"))
write("particle_description", "bad-word", description(textureAnimation="loop"))
write("particle_description", "bad-range", description(systemMaxEmissions="10923"))

# Texture index files: one name per line, relative to a directory.
write("texture_index", "names", b"textures/wood.tga\nother/stone.png\n../up/sky.tga")
write("texture_index", "crlf", b"\r\na.tga\r\n\r\nsub/b.tga\r\n")
write("texture_index", "long-line", b"x.tga\n" + b"n" * 300 + b"\n")
write("texture_index", "empty", b"")
