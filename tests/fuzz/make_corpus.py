#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, with 7zz, zip and openssl for the formats they make.
Run from anywhere: python3 tests/fuzz/make_corpus.py"""
import base64
import json
import os
import struct
import subprocess
import tempfile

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
# --- Archives, made by 7zz and zip from a small tree with fixed times, so that the seeds come out the same.

def tree(folder):
    files = {
        "script.lua": b"function update(dt)\n  x = x + dt * 2\nend\n",
        "levels/one.lua": b"return { name = \"one\", blocks = { 1, 2, 3 }, gravity = 20 }\n" * 3,
        "empty.txt": b"",
    }
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for root, dirs, names in os.walk(folder):
        for n in dirs + names:
            os.utime(os.path.join(root, n), (1600000000, 1600000000))
    return files


def run(command, cwd, stdin=None):
    return subprocess.run(command, cwd=cwd, input=stdin, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


def archive(command, folder, out):
    run(command + [out, "."], folder)
    with open(out, "rb") as f:
        return f.read()


with tempfile.TemporaryDirectory() as scratch:
    src = os.path.join(scratch, "src")
    tree(src)
    sevenzip = {
        "lzma2-solid": ["-m0=LZMA2", "-ms=on"],
        "lzma2-plain-header": ["-m0=LZMA2", "-ms=on", "-mhc=off"],
        "lzma-files": ["-m0=LZMA", "-ms=off", "-mhc=off"],
        "bcj-lzma2": ["-m0=BCJ", "-m1=LZMA2", "-mhc=off"],
        "delta-lzma": ["-m0=Delta:2", "-m1=LZMA", "-mhc=off"],
        "stored": ["-mx0", "-mhc=off"],
    }
    for seed, options in sevenzip.items():
        write("sevenzip", seed + ".7z",
              archive(["7zz", "a", "-t7z", "-bso0", "-bsp0", "-mtm=off", "-mtc=off", "-mta=off"] + options, src,
                      os.path.join(scratch, seed + ".7z")))
    packaged = archive(["7zz", "a", "-t7z", "-bso0", "-bsp0", "-mtm=off"], os.path.join(src, "levels"),
                       os.path.join(scratch, "packaged.7z"))
    write("zip", "deflated.zip", archive(["zip", "-q", "-X", "-r"], src, os.path.join(scratch, "d.zip")))
    write("zip", "stored.zip", archive(["zip", "-q", "-X", "-0", "-r"], src, os.path.join(scratch, "s.zip")))

    # Encrypted files as the game's packer makes them: openssl with the targets' test key and a zero IV.
    key = "".join("%02x" % i for i in range(32))
    for seed, plain in {"empty": b"", "short": b"hello", "block": b"0123456789abcdef", "packaged-7z": packaged}.items():
        write("aes_decrypt", seed,
              run(["openssl", "enc", "-aes-256-cbc", "-nosalt", "-K", key, "-iv", "0" * 32], scratch, plain))
write("aes_decrypt", "bad-padding", bytes(range(16)))

# --- Texts.

for seed, text in {
    "pairs": "name = Two Words\ncount = 12\nscale = 1.5 2 3 4\nenabled = yes\n",
    "comments": "-- a comment line\na = 1 -- after a pair\n\"quoted -- not a comment\" = x\n",
    "semicolons": "a = 1; b = 2\r\nc=3\n",
    "missing-equals": "a = 1\nbroken\n",
    "nul": "a = 1\n\0b = 2\n",
}.items():
    write("properties", seed, text.encode("latin-1"))

documents = {
    "object": {"a": 1.5, "b": [True, None, "x"], "c": {"d": False}},
    "array": [1, "two", [3, [4]], {"five": 5}],
    "strings": {"esc": "line\nbreak \"q\" \u00e9 \U0001f600", "": "empty key"},
    "numbers": [0, -0.0, 1e21, -2.5e-7, 2147483648, 1e308],
}
for seed, document in documents.items():
    text = json.dumps(document, ensure_ascii=False).encode("utf-8")
    write("json", seed + ".json", text)
    write("json_lua", seed + ".json", text)
write("json", "broken.json", b'{"a" 1}')
write("json_lua", "deep.json", b"[" * 200 + b"]" * 200)

for seed, data in {"text": b"abc", "two": b"ab", "one": b"a", "binary": bytes(range(256))}.items():
    write("base64", seed, base64.b64encode(data))
write("base64", "lines", base64.encodebytes(bytes(range(100))))
write("base64", "unpadded", b"YWI")

# --- Resource pack indexes over the target's pack file "p.pak" of 100 bytes.

write("bundle_index", "two-records", b"p.pak,img/x.png,0,10\np.pak,y.bin,20,5\n")
write("bundle_index", "commas", b"p.pak,a,0,100,p.pak,b,99,1")
write("bundle_index", "past-the-end", b"p.pak,a,90,20\nmissing.pak,b,0,1\n")
write("bundle_index", "corrupt", b"p.pak,a,0\n")

# --- HTTP replies.

body = b"time=1234567890\n"
chunked = b"".join(b"%x\r\n%s\r\n" % (len(piece), piece) for piece in (body[:5], body[5:])) + b"0\r\nX-Note: end\r\n\r\n"
for seed, reply in {
    "content-length": b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body),
    "chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked,
    "until-close": b"HTTP/1.0 200 OK\r\nServer: x\r\n\r\n" + body,
    "not-found": b"HTTP/1.1 404 Not Found\r\ncontent-length: 9\r\n\r\nnot found",
    "cut-short": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
}.items():
    write("http_reply", seed, reply)
