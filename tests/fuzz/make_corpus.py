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
    # One constant stands for 0 and -0 in a chunk: whichever comes first gives the others its sign.
    "folded-zeros": b"a = -0\nb = 1/0\nc = 0\nd = -1/0\nlist = { -0, 1/0, 0, -1/0, 0/0 }\n",
    "nul-strings": b"name = \"a\\0b\"\nworld = { [\"a\\0b\"] = { name = \"a\\0b\", definition = \"\\0\\0\" } }\n",
    "globals-key": b"world = { _G = { name = \"_G\" } }\nnested = { [\"_G\"] = 1, _G = { _G = {} } }\n",
}
for name, text in lua_texts.items():
    write("luatable", name, text)

# Asset files (big-endian): the container "QXVF", a length, chunks of tag, int32 size and body; strings are an
# int16 byte count and UTF-8. Images are named "a.png", which the targets provide.
def s16(v): return struct.pack(">h", v)
def u16(v): return struct.pack(">H", v)
def s32(v): return struct.pack(">i", v)
def utf(s): b = s.encode("utf-8"); return s16(len(b)) + b
def chunk(tag, body): return tag.encode("ascii") + s32(len(body)) + body
def container(*chunks): body = b"".join(chunks); return b"QXVF" + struct.pack(">I", len(body)) + body


def sheet_fields(image, sprites):
    return utf(image) + s16(len(sprites)) + b"".join(utf(n) + b"".join(s16(v) for v in r) for (n, *r) in sprites)


sprites = [("RED", 0, 0, 8, 8, 4, 4), ("GREEN", 8, 0, 8, 8, 4, 8), ("NEG", 1, 2, 3, -4, -1, -2)]
write("sprite_sheet", "container", container(chunk("SPRT", s16(1) + sheet_fields("a.png", sprites))))
write("sprite_sheet", "legacy", sheet_fields("a.png", sprites))
write("sprite_sheet", "two-chunks", container(chunk("ZZZZ", b"skip me"), chunk("SPRT", s16(1) + sheet_fields("a.png", sprites[:1])),
                                              chunk("SPRT", s16(2) + b"??"), chunk("SPRT", s16(1) + sheet_fields("a.png", sprites[1:]))))
write("sprite_sheet", "empty-container", container())


def comp(compos, version):
    body = s16(version) + s16(len(compos))
    for (name, parts, extras) in compos:
        body += utf(name) + s16(len(parts)) + b"".join(utf(s) + s16(x) + s16(y) for (s, x, y) in parts)
        if version == 2:
            body += s16(len(extras)) + b"".join(utf(t) + s16(a) + s16(b) for (t, a, b) in extras)
    return chunk("COMP", body)


figures = [("FIG", [("A", 10, -3), ("B", -4, 2)], [("extra", 1, 2)]), ("ONE", [("C", 0, 0)], [])]
write("compo_set", "version1", container(comp(figures, 1)))
write("compo_set", "version2", container(comp(figures, 2), comp([("FIG", [("D", 1, 1)], [])], 1)))
write("compo_set", "missing-sprite", container(comp([("BAD", [("A", 0, 0), ("!gone", 1, 1)], [])], 1)))
write("compo_set", "no-magic", comp(figures, 1))


def font_fields(image, leading, tracking, glyphs):
    return utf(image) + s16(leading) + s16(tracking) + s16(len(glyphs)) + b"".join(
        u16(c) + b"".join(s16(v) for v in r) for (c, *r) in glyphs)


glyphs = [(72, 0, 0, 10, 20, 15), (101, 10, 0, 8, 14, 10), (0xE9, 0, 0, 8, 18, 14), (0xFFFF, 1, 1, 3, 4, 1)]
write("bitmap_font", "container", container(chunk("FONT", s16(1) + font_fields("a.png", 4, 2, glyphs))))
write("bitmap_font", "legacy", font_fields("a.png", 0, -1, glyphs))
write("bitmap_font", "two-chunks", container(chunk("FONT", s16(1) + font_fields("a.png", 4, 2, glyphs)),
                                             chunk("FONT", s16(1) + font_fields("a.png", 1, 1, glyphs[1:2]))))


def utfs(items): return s16(len(items)) + b"".join(utf(i) for i in items)


def text(*subs): return chunk("TEXT", s16(1) + b"".join(subs))


write("text_groups", "container", container(text(chunk("LDAT", utfs(["en_EN", "fi_FI"])), chunk("LIDS", utfs(["PLAY", "NAME"])),
                                                 chunk("TXGP", utf("Play {0}") + utf("{ID}")), chunk("TXGP", utf("Pelaa") + utf("Nimi")))))
write("text_groups", "relisted", container(text(chunk("LDAT", utfs(["a", "b"])), chunk("LIDS", utfs(["X"])), chunk("TXGP", utf("x")),
                                                chunk("LIDS", utfs(["Y", "Z"])), chunk("TXGP", utf("y") + utf("z")))))
write("text_groups", "missing-lids", container(text(chunk("LDAT", utfs(["a", "b"])), chunk("TXGP", utf("x")))))
legacy_block = bytes([2]) + utf("en_EN") + utf("de_DE")
legacy_head = bytes([0x42]) + s32(len(legacy_block)) + legacy_block + utfs(["HELLO", "BYE"])
legacy_en = utf("Hello") + utf("Bye")
legacy_de = utf("Hallo") + utf("Tschuess")
write("text_groups", "legacy", legacy_head + s32(4) + s32(len(legacy_en)) + legacy_en + legacy_de)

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
# The largest limits with rates that fill them at once: a system still holds at most 16384 particles.
for limit in (1200, 10922):
    write("particle_description", "limits-%d" % limit, description(
        systemMaxEmissions=str(limit), emissionMaxParticles=str(limit), systemRate="CONSTANT 1e9",
        emissionRate="CONSTANT 1e9"))

# Particle-effect files of the toolkit: Lua text leaving a table "emitters" of emitter tables; sprites "A", "B"
# and "C" exist.
every_domain = ", ".join("%s = {%s}" % kv for kv in [
    ("emissionRate", "'RANGE', 5, 30"), ("emissionMaxParticles", "'CONSTANT', 20"),
    ("emissionStartTime", "'CONSTANT', 0.1"), ("emissionStopTime", "'CONSTANT', 0.6"),
    ("emissionLifeTime", "'RANGE', 0.7, 0.9"), ("emissionPosition", "'BOX_2D', 0, 0, 100, 50"),
    ("emissionVelocity", "'CIRCLE_2D', 0, 0, 1, 4"), ("emissionRotation", "'RANGE', 0, 360"),
    ("emissionRotationSpeed", "'CONSTANT', 45"), ("emissionVelocityFactor", "'CONSTANT', 0.5"),
    ("emissionGravity", "'POINT', 0, 9.8, 0"), ("emissionWind", "'LINE', 0, 0, 0, 1, 1, 1"),
    ("particleLifeTime", "'RANGE', 0.2, 0.5"), ("particleStartPosition", "'DISK', 0, 0, 0, 0, 0, 1, 2, 4"),
    ("particleStartVelocity", "'SPHERE', 0, 0, 0, 5, 10"), ("particleStartSize", "'CONSTANT', 1"),
    ("particleEndSize", "'CONSTANT', 0"), ("particleStartAlpha", "'CONSTANT', 1"),
    ("particleEndAlpha", "'CONSTANT', 0"), ("particleSpriteRotation", "'RANGE', -30, 30"),
    ("particleSpriteStartRotationSpeed", "'CONSTANT', 90"), ("particleSpriteEndRotationSpeed", "'CONSTANT', 0"),
    ("particleGravity", "'TRIANGLE_2D', 0, 0, 1, 0, 0, 1"), ("particleWind", "'RECTANGLE_2D', 0, 0, 1, 0, 0, 1"),
    ("spriteFrameRate", "'CONSTANT', 12")])
effects = {
    "every-domain": "emitters = { sparks = { type = 'DomainParticleEmitter', emissionLimitKill = 'OLDEST', "
                    "spriteAnimation = 'LOOP', shaderName = 'particle', sprites = { 'A', 'B', 'C' }, "
                    + every_domain + " } }\n",
    "functions": "local function fountain(rate, kill, anim)\n"
                 "  return { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', rate },\n"
                 "           emissionMaxParticles = { 'CONSTANT', 3 }, emissionLimitKill = kill,\n"
                 "           spriteAnimation = anim, spriteFrameRate = { 'CONSTANT', 30 },\n"
                 "           particleLifeTime = { 'CONSTANT', -1 }, sprites = { 'A', 'C' } }\n"
                 "end\n"
                 "emitters = { a = fountain(100, 'RANDOM', 'RANDOM'), b = fountain(2 * 50, 'OLDEST', 'LIFE'),\n"
                 "             c = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', 1e30 },\n"
                 "                   emissionMaxParticles = { 'CONSTANT', 0/0 } } }\n",
    "no-sprites": "emitters = { e = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', 50 },"
                  " emissionMaxParticles = { 'CONSTANT', 4 }, particleLifeTime = { 'CONSTANT', 0 },"
                  " spriteAnimation = 'LIFE', spriteFrameRate = { 'CONSTANT', 10 } } }\n",
    "empty": "emitters = {}\n",
    "bad-domain": "emitters = { e = { type = 'DomainParticleEmitter', emissionRate = { 'RANGE', 1 } } }\n",
    "bad-type": "emitters = { e = { type = 'Fountain' } }\n",
    "bad-sprite": "emitters = { e = { type = 'DomainParticleEmitter', sprites = { 'A', 'Z' } } }\n",
    "library": "emitters = { e = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', math.random() } } }\n",
    "loop": "while true do end\n",
}
for name, text in effects.items():
    write("particle_effect", name + ".lua", text.encode())

# Reply bodies of a time service: "&"-separated key=value pieces, a multiple of four of them.
time_replies = {
    "eight-pieces": b"year=2013&month=5&day=3&hour=12&minutes=30&seconds=15&zone=2&dst=1",
    "six-pieces": b"year=2013&month=5&day=3&hour=12&minutes=30&seconds=15",
    "four-pieces": b"year=2013&month=5&day=3&hour=12",
    "odd-values": b"year=2013AD&month=&day&hour=1e38&minutes=-0x10&seconds=nan&year=2014&=",
    "empty": b"",
}
for name, body in time_replies.items():
    write("server_time_reply", name, body)

# Texture index files: one name per line, relative to a directory.
write("texture_index", "names", b"textures/wood.tga\nother/stone.png\n../up/sky.tga")
write("texture_index", "crlf", b"\r\na.tga\r\n\r\nsub/b.tga\r\n")
write("texture_index", "long-line", b"x.tga\n" + b"n" * 300 + b"\n")
write("texture_index", "empty", b"")


# Asset builder sources.
write("assetbuild_source", "sheet-and-compo", b"""# a sheet
sheet ui.png
sprite BUTTON 0 0 40 16 pivot 20 8
sprite ICON 40 0 24 24 pivot center
compo BADGE
part BUTTON 0 0
part ICON 30 -4
""")
write("assetbuild_source", "packed", b"sheet ui.png pack padding 1 width 256\nsprite A a.png pivot 2 3\nsprite B b.png\n")
write("assetbuild_source", "fonts", b"""font f.png
leading 3
tracking -1
grid 10 20 16 4 "ABCD\\u00c4"
glyph "!" 0 20 4 12 12
glyph 8364 30 20 10 20 18
""")
write("assetbuild_source", "truetype", b'font t.png\ntruetype x.ttf 32\nchars " \\"HI\\u20ac"\nrange 48 57\n')
write("assetbuild_source", "texts", "texts en_EN fi_FI\ntext PLAY\n  en_EN \"Play\\n\\t\\\\\"\n  fi_FI \"Pelaa \u00e9\"  # note\n".encode())
write("assetbuild_source", "errors", b'sheet a.png\nsprite A 0 0 1 1\nsprite A x 0 1 1\ntexts en\ntext T\n en "open\n')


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

    # Packaged Lua texts (a 7z archive of one text, encrypted) and save files (encrypted or plain Lua text) as
    # the game reads them, with the same test key.
    def seal(data):
        return run(["openssl", "enc", "-aes-256-cbc", "-nosalt", "-K", key, "-iv", "0" * 32], scratch, data)

    texts = os.path.join(scratch, "texts")
    os.makedirs(texts)
    for seed, text in {"logic": b"function updateValues() ready = true end\n",
                       "table": b"stars = { 1000, 2000 }\nname = \"one\"\n"}.items():
        entry = os.path.join(texts, "entry.lua")
        with open(entry, "wb") as f:
            f.write(text)
        os.utime(entry, (1600000000, 1600000000))
        packed = archive(["7zz", "a", "-t7z", "-bso0", "-bsp0", "-mtm=off", "-m0=LZMA"], texts,
                         os.path.join(scratch, seed + "-text.7z"))
        write("packaged_file", seed, seal(packed))
    write("packaged_file", "not-encrypted", packed)
    # Level files: packaged texts whose table names its own file; the target reads them as levels/1-1.lua.
    levels = os.path.join(scratch, "level-texts")
    os.makedirs(levels)

    def write_level(seed, text):
        entry = os.path.join(levels, "1-1.lua")
        with open(entry, "wb") as f:
            f.write(text)
        os.utime(entry, (1600000000, 1600000000))
        packed_level = archive(["7zz", "a", "-t7z", "-bso0", "-bsp0", "-mtm=off", "-m0=LZMA"], levels,
                               os.path.join(scratch, seed + "-level.7z"))
        write("level_file", seed, seal(packed_level))

    for seed, text in {"level": b"filename = \"1-1.lua\"\ntheme = \"meadow\"\n"
                                b"world = { a = { name = \"a\", definition = \"box\", x = 1, y = 2, angle = 0 } }\n",
                       "named-with-folder": b"filename = \"levels/1-1.lua\"\n",
                       "unnamed": b"theme = \"meadow\"\n"}.items():
        write_level(seed, text)
    # Levels a hostile author or a heavy user makes: values that overflow the physics, joints that share a
    # name, a lift placed a little off its rail's middle, a pile of 1,500 blocks.
    pile = b"".join(b"b%d = { name = \"b%d\", definition = \"wood_box\", x = %d, y = %d, angle = 0 },\n"
                    % (i, i, i % 50, -(i // 50)) for i in range(1500))
    for seed, text in {
            "huge-values": b"filename = \"1-1.lua\"\nworld = {\n"
                           b"  c = { name = \"c\", definition = \"ball\", x = 1, y = 1, radius = 1e20, density = 1e33 },\n"
                           b"  d = { name = \"d\", definition = \"box\", x = 1e30, y = 0, width = 1e30, height = 1e30,"
                           b" density = 1e38, restitution = 1e38 } }\n"
                           b"joints = { s = { type = 1, name = \"s\", end1 = \"c\", end2 = \"d\", frequency = 1e20,"
                           b" coordType = 2, x1 = 1e10, y1 = 1e10 } }\nresolution = { 1e10, 1080 }\n",
            "shared-joint-names": b"filename = \"1-1.lua\"\njoints = {\n"
                                  b"  a = { type = 3, name = \"j\", end1 = \"a\", end2 = \"ground\" },\n"
                                  b"  b = { type = 3, name = \"j\", end1 = \"b\", end2 = \"ground\" },\n"
                                  b"  c = { type = 5, name = \"j\", end1 = \"a\", end2 = \"b\", destroyTimer = 2 } }\n",
            "lift-off-middle": b"filename = \"1-1.lua\"\nworld = {\n"
                               b"  post = { name = \"post\", definition = \"stone_anchor\", x = 52, y = -16, angle = 0 },\n"
                               b"  lift = { name = \"lift\", definition = \"stone_slab\", x = 52, y = -6.9, angle = 0 } }\n"
                               b"joints = { rail = { type = 4, name = \"rail\", end1 = \"post\", end2 = \"lift\", x1 = 0,"
                               b" y1 = 9, worldAxisX = 0, worldAxisY = 1, lowerLimit = -3, upperLimit = 3, motor = true,"
                               b" motorSpeed = 2, maxTorque = 3000, backAndForth = true } }\n",
            "pile": b"filename = \"1-1.lua\"\nworld = {\n" + pile + b"}\n",
            # The values a saved level must keep: signed zeros and infinities, NUL bytes, the key _G.
            "signed-zeros": b"filename = \"1-1.lua\"\nworld = { a = { name = \"a\", x = -\"0\", "
                            b"y = 1e999, angle = -1e999, owner = 0/0 }, "
                            b"b = { name = \"b\", x = -0, y = 1/0, angle = 0 } }\n",
            "nul-names": b"filename = \"1-1.lua\"\ntheme = \"dark\\0night\"\nworld = { [\"a\\0b\"] = "
                         b"{ name = \"a\\0b\", definition = \"wood\\0Box\", x = 1, y = 2, angle = 0 } }\n",
            "globals-key": b"filename = \"1-1.lua\"\nworld = { _G = { name = \"_G\", x = 1 } }\n"
                           b"joints = { _G = { name = \"_G\", type = 3 } }\n"}.items():
        write_level(seed, text)
    write("packaged_file", "not-an-archive", seal(b"volume = 1\n"))
    for seed, text in {"settings": b"volume = 0.5\nname = \"P\"\nflags = { music = false }\n",
                       "scores": b"best = { 900, 800, [\"1-1\"] = 3 }\n",
                       "signed-zeros": b"low = -\"0\"\nhigh = 1e999\nlist = { -\"0\", 1e999, 0, -1e999, 0/0 }\n"
                                       b"old = { -0, 1/0, 0, -1/0 }\n",
                       "nul-strings": b"name = \"P\\0Q\"\nnames = { [\"a\\0b\"] = \"\\0\\0\" }\n",
                       "globals-key": b"_G = 1\nscores = { _G = { 1 } }\n"}.items():
        write("save_file", seed + "-plain", text)
        write("save_file", seed + "-sealed", seal(text))
    write("save_file", "loop-sealed", seal(b"volume = 1 while true do end"))
    write("save_file", "sealed-not-lua", seal(b"this is no lua!!"))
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
# Found by fuzzing: sizes whose bytes over every surface go past 64 bits.
write("image_pvr", "sizes-overflow.pvr", pvr(61447, 45056, 0, 0x19, 4, 864917770, bytes(10)))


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


# --- the word wrap of UI text ------------------------------------------------------------------------------------
# maxWidth in quarter pixels (int16), the measure byte (low 5 bits the width seed, high 3 bits tracking + 2),
# then the text as UTF-16 code units.

def wrap_seed(width, measure, text):
    return struct.pack("<hB", int(width * 4), measure) + text.encode("utf-16-le", "surrogatepass")


write("text_wrap", "words", wrap_seed(50, 0x41, "aaa bbb well-known\n\nline  \nend  "))
write("text_wrap", "zero-width-space", wrap_seed(40, 0x41, "abc def\u200bghi\u200b\u200b"))
write("text_wrap", "nothing-fits", wrap_seed(-5, 0x41, "ab cd\n\nef"))
write("text_wrap", "surrogates", wrap_seed(0, 0x41, "x\U0001F600y\U0001F600\U0001F600"))
write("text_wrap", "tracking", wrap_seed(30.5, 0x65, "aa bb cc dd-ee-ff"))
write("text_wrap", "negative-tracking", wrap_seed(30, 0x05, "aa bb cc dd-ee-ff"))
# A high surrogate without its pair, split off before a line feed.
write("text_wrap", "lone-surrogate", wrap_seed(16.75, 0x65, "\ud83d\nb b"))


# --- scene files of the 3D scene graph ---------------------------------------------------------------------------
# Typed values big-endian, raw vertex data and indices little-endian. One builder for every accepted version.

def scene_file(version, parents=(-1, 0, 1), properties=None, cut=None, patch=None, bone=5, empty_format=None,
               textures=(("a.png", 0), ("sky.dds", 1)), basemap=1, effect="lit"):
    be = lambda fmt, *v: struct.pack(">" + fmt, *v)
    le = lambda fmt, *v: struct.pack("<" + fmt, *v)
    identity = be("12f", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)
    f = b"hgrf" + be("h", version)
    if version >= 191:
        f += be("i", 0x00020903)
    f += be("h", 0)
    if version >= 180:
        f += be("h", 5)  # the OpenGL ES 2.0 platform
    f += be("B2f3f", 1, 1, 100, 0.5, 0.5, 0.5)
    check = iter(range(0x12345600, 0x1234560A))
    f += be("ii", next(check), len(textures)) + b"".join(utf(name) + be("i", kind) for name, kind in textures)
    f += be("i", 1) + utf("shiny") + utf(effect) + be("iB", 0, 1) + utf("BASEMAP") + be("hB", basemap, 1)
    f += utf("TINT") + be("4fB", 1, 1, 1, 1, 1) + utf("GLOSS") + be("f", 0.5)
    # One indexed triangle with positions and texture coordinates.
    f += be("ii", next(check), 1)
    f += be("HH", 3, 3) if version < 190 else be("ii", 3, 3)
    f += be("B", 2) + utf("DT_POSITION") + utf("V3_32") + utf("DT_TEX0") + utf("V2_32") + be("hh", 0, 3)
    if version >= 190:
        f += be("8f", 1, 0, 0, 0, 1, 0, 0, 0)
    for data in (le("9f", 0, 0, 0, 1, 0, 0, 0, 1, 0), le("6f", 0, 0, 1, 0, 0, 1)):
        if version < 190:
            f += be("5f", 0, 0, 0, 0, 0)
        f += data
    f += le("3H", 0, 1, 2) + be("B", 1) + b"\x00"

    def node(name, parent, ident):
        return utf(name) + identity + be("i", 1) + (be("i", ident) if version >= 191 else b"") + be("i", parent)

    names = ["mesh", "eye", "lamp", "box", "wire", "plain"]
    f += be("ii", next(check), 1) + node("mesh", parents[0], 1) + be("iii", 1, 0, 1) + be("i", bone) + identity
    f += be("ii", next(check), 1) + node("eye", parents[1], 2) + be("3f", 0.1, 100, 1)
    f += be("ii", next(check), 1) + node("lamp", parents[2], 3) + be("3f2f2f2fB", 1, 1, 1, 0, 0, 1, 10, 0.2, 0.4, 3)
    f += be("ii", next(check), 1) + node("box", -1, 4) + be("6f", -1, -1, -1, 1, 1, 1)
    f += be("ii", next(check), 1) + node("wire", 0, 5) + be("ii", 2, 1) + be("12f", *range(12)) + be("ii", 0, 1)
    f += be("ii", next(check), 1) + node("plain", -1, 6)
    f += be("ii", next(check), len(names))
    for i, name in enumerate(names):
        f += utf(name) + be("4B", 10, 10, 10, i % 4)
        if version < 192:
            # Position keys of a named format with scale and bias, then two sequences without keys.
            f += be("i", 2) + utf("V3_32") + be("5f", 2, 1, 0, 0, 0) + le("6f", 0, 0, 0, 1, 0, 0)
            f += be("i", 0) + utf(empty_format or "V4_32") + be("5f", 1, 0, 0, 0, 0)
            f += be("i", 0) + utf(empty_format or "V3_32") + be("5f", 1, 0, 0, 0, 0)
        elif i % 2 == 0:
            # Compact: time-keyed positions (3 keys, quantised), a rotation sequence, no scale keys.
            f += be("?", True) + be("i", 3) + be("8f", 0, 0, 0, 0, 2, 1, 1, 1) + be("12H", *[i * 5957 for i in range(12)])
            f += be("ii", 1, 4) + be("4f", 0, 0, 0, 1) + be("i", 0)
            if version >= 193:
                f += be("f", 1)
        else:
            f += be("?", False) + be("ii", 2, 3) + be("6f", 0, 0, 0, 1, 2, 3)
            f += be("ii", 3, 4) + be("8f", 0, 0, 0, 1, 0, 0, 0.7, 1) + be("12H", *[i * 5957 for i in range(12)])
            f += be("ii", 0, 3)
    props = properties if properties is not None else [
        ("mesh", "billboard=1\nperspectivecorrection=50"), ("box", "particle=smoke\ntime=2")]
    f += be("ii", next(check), len(props)) + b"".join(utf(k) + utf(v) for k, v in props)
    if patch:
        f = f[:patch[0]] + patch[1] + f[patch[0] + len(patch[1]):]
    return f[:cut] if cut is not None else f


for scene_version in (170, 180, 190, 191, 192, 193):
    write("scene_file", "version-%d.hgr" % scene_version, scene_file(scene_version))
write("scene_file", "parent-cycle.hgr", scene_file(193, parents=(1, 2, 0)))
write("scene_file", "particle-names-itself.hgr",
      scene_file(193, properties=[("box", "particle=smoke"), ("fuzz/smoke.prs", "particle=smoke")]))
write("scene_file", "no-properties.hgr", scene_file(193, properties=[]))
write("scene_file", "cut.hgr", scene_file(193, cut=300))
write("scene_file", "huge-texture-count.hgr", scene_file(193, patch=(39, struct.pack(">i", 0x7fffffff))))
# Exporters wrote empty channels of old files with the format "NONE".
for scene_version in (180, 191):
    write("scene_file", "version-%d-empty-none.hgr" % scene_version, scene_file(scene_version, empty_format="NONE"))
# Lights and cameras are no bones; a bone above its mesh, copied with the scene.
write("scene_file", "bone-is-camera.hgr", scene_file(193, bone=1))
write("scene_file", "bone-is-light.hgr", scene_file(193, bone=2))
write("scene_file", "bone-above-mesh.hgr", scene_file(193, parents=(5, 0, 1)))
# Platform numbers that name no platform (the s16 at offset 12).
for number in (42, 32767, -1):
    name = "platform-%d.hgr" % number if number >= 0 else "platform-minus-%d.hgr" % -number
    write("scene_file", name, scene_file(193, patch=(12, struct.pack(">h", number))))

# The same scenes drawn: one texture "a.tga", the demo's "2d-sprite" effect, the particle descriptions the
# target writes ("storm" at the largest limits and rates).
def drawn_scene(version=193, **changes):
    options = dict(textures=(("a.tga", 0),), basemap=0, effect="2d-sprite")
    options.update(changes)
    return scene_file(version, **options)


write("scene_draw", "textured.hgr", drawn_scene())
write("scene_draw", "storm.hgr", drawn_scene(properties=[("box", "particle=storm")]))
write("scene_draw", "bone-above-mesh.hgr", drawn_scene(parents=(5, 0, 1)))
write("scene_draw", "version-191-empty-none.hgr", drawn_scene(191, empty_format="NONE"))
write("scene_draw", "missing-texture.hgr", drawn_scene(textures=(("none.tga", 0),)))
write("scene_draw", "cube-texture.hgr", drawn_scene(textures=(("a.tga", 0), ("sky.dds", 1))))
