// Scratch directories, message text and the independent writer of asset files for the toolkit's tests.
//
// The fixtures are written by Python's struct module (big-endian), from the layout as the format describes it,
// not from the game's loaders or the asset builder, so that a misunderstanding shared by reader and writer
// shows.
#pragma once

#include <gtest/gtest.h>
#include <streams/ArchiveTestSupport.h>
#include <streams/FileTestSupport.h>

#include <filesystem>
#include <string>

namespace toolkittest {

using archive_test::run;
using filetest::message;
using filetest::readFile;
using filetest::ScratchDir;
using filetest::writeFile;

/// Helpers of the Python fixture scripts. Every number is big-endian; a UTF field is an int16 byte count and
/// UTF-8 bytes; a chunk is a four-letter tag, an int32 body size and the body.
inline const char* pythonPrelude() {
  return R"PY(
import os, struct, sys, zlib
out = sys.argv[1]
def s8(v): return struct.pack('>b', v)
def u8(v): return struct.pack('>B', v)
def s16(v): return struct.pack('>h', v)
def u16(v): return struct.pack('>H', v)
def s32(v): return struct.pack('>i', v)
def u32(v): return struct.pack('>I', v)
def utf(s): b = s.encode('utf-8'); return s16(len(b)) + b
def utfs(items): return s16(len(items)) + b''.join(utf(i) for i in items)
def chunk(tag, body, size=None): return tag.encode('ascii') + s32(len(body) if size is None else size) + body
def container(*chunks, length=None):
    body = b''.join(chunks)
    return b'QXVF' + u32(len(body) if length is None else length) + body
# Sprite sheet: image name, then (name, x, y, w, h, pivotX, pivotY) records.
def sheet_fields(image, sprites, count=None):
    return utf(image) + s16(len(sprites) if count is None else count) + b''.join(
        utf(n) + b''.join(s16(v) for v in r) for (n, *r) in sprites)
def sprt(image, sprites, version=1): return chunk('SPRT', s16(version) + sheet_fields(image, sprites))
# Composite set: (name, [(sprite, x, y)], [extra (text, a, b)]) records; extras only in version 2.
def comp(compos, version=1, count=None):
    body = s16(version) + s16(len(compos) if count is None else count)
    for (name, parts, extras) in compos:
        body += utf(name) + s16(len(parts)) + b''.join(utf(s) + s16(x) + s16(y) for (s, x, y) in parts)
        if version == 2: body += s16(len(extras)) + b''.join(utf(t) + s16(a) + s16(b) for (t, a, b) in extras)
    return chunk('COMP', body)
# Bitmap font: image, leading, tracking, then (code, x, y, w, h, baseline) glyphs.
def font_fields(image, leading, tracking, glyphs):
    return utf(image) + s16(leading) + s16(tracking) + s16(len(glyphs)) + b''.join(
        u16(c) + b''.join(s16(v) for v in r) for (c, *r) in glyphs)
def font(image, leading, tracking, glyphs, version=1):
    return chunk('FONT', s16(version) + font_fields(image, leading, tracking, glyphs))
# Text set: sub-chunks after the version; texts is one list of strings per locale.
def text(*subs, version=1): return chunk('TEXT', s16(version) + b''.join(subs))
def ldat(locales): return chunk('LDAT', utfs(locales))
def lids(ids): return chunk('LIDS', utfs(ids))
def txgp(texts): return chunk('TXGP', b''.join(utf(t) for t in texts))
# Legacy text file: lead byte, locale block size, the block (int8 count, codes), ids, one offset per locale
# counted from the byte after its own entry, then the texts of each locale.
def legacy_texts(locales, ids, texts, count=None, offsets=None, block_size=None):
    block = u8((len(locales) if count is None else count) & 0xff) + b''.join(utf(l) for l in locales)
    head = u8(0x42) + s32(len(block) if block_size is None else block_size) + block + utfs(ids)
    blobs = [b''.join(utf(t) for t in group) for group in texts]
    table_start = len(head)
    table_end = table_start + 4 * len(blobs)
    starts, at = [], table_end
    for blob in blobs: starts.append(at); at += len(blob)
    if offsets is None: offsets = [starts[i] - (table_start + 4 * (i + 1)) for i in range(len(blobs))]
    return head + b''.join(s32(o) for o in offsets) + b''.join(blobs)
def write(name, data):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f: f.write(data)
# An RGBA PNG whose pixel (x, y) is pixel(x, y) = (r, g, b, a).
def png(name, w, h, pixel):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def part(tag, data): return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    write(name, b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
          part(b'IDAT', zlib.compress(raw)) + part(b'IEND', b''))
)PY";
}

/// Runs the Python lines after the helpers above with the directory as `out`; fails the test when Python fails.
inline void python(const ScratchDir& dir, const std::string& script) {
  const std::string path = dir / "fixture.py";
  writeFile(path, std::string(pythonPrelude()) + script);
  int status = -1;
  // Debian's interpreter directly: a version manager's shim on PATH can take a second to start.
  const char* interpreter = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string output = run(std::string(interpreter) + " '" + path + "' '" + dir.path() + "'", &status);
  ASSERT_EQ(status, 0) << output;
}

#ifdef ASSETBUILD_PATH
/// Writes the source into the directory and builds it into the output (a path in the directory); fails the test
/// with the builder's message when it fails.
inline void assetbuild(const ScratchDir& dir, const std::string& source, const std::string& output) {
  writeFile(dir / "src.assets", source);
  int status = -1;
  const std::string printed =
      run(std::string(ASSETBUILD_PATH) + " '" + dir / "src.assets" + "' '" + dir / output + "'", &status);
  ASSERT_EQ(status, 0) << printed;
}
#endif

}  // namespace toolkittest
