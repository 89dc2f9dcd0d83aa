// The bytes of an asset file in the container layout: the magic "QXVF", the length of what follows, and one
// chunk per kind of content. Every number is big-endian; a string is an int16 byte count and UTF-8 bytes.
//
//   "SPRT" v1: image, int16 count, count x { name, int16 x, y, width, height, pivotX, pivotY }
//   "COMP" v1: int16 count, count x { name, int16 parts, parts x { sprite, int16 x, int16 y } }
//   "FONT" v1: image, int16 leading, int16 tracking, int16 count,
//              count x { uint16 code, int16 x, y, width, height, baseline }
//   "TEXT" v1: sub-chunks "LDAT" (int16 n, n locales), "LIDS" (int16 n, n ids) and one "TXGP" per locale
//              (one text per id); the loaders read its sub-chunks up to the end of the file, so it comes last.
//
// This writer knows the layout on its own; it shares no code with the game's loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetbuild {

/// A growing byte buffer with the big-endian writes of the format.
class Bytes {
 public:
  void int8(int v) { m_bytes.push_back(uint8_t(v)); }
  void int16(int v) {
    int8(v >> 8);
    int8(v);
  }
  void int32(long v) {
    int16(int(v >> 16));
    int16(int(v));
  }
  /// Four ASCII characters in order.
  void tag(const char* t) {
    for (int i = 0; i < 4; ++i) int8(t[i]);
  }
  /// int16 byte count (at most 32767) and the bytes.
  void utf(const std::string& s) {
    int16(int(s.size()));
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
  }
  /// A chunk: tag, int32 size and the body.
  void chunk(const char* t, const Bytes& body) {
    tag(t);
    int32(long(body.size()));
    append(body);
  }
  void append(const Bytes& other) { m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end()); }
  size_t size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

/// "QXVF", the length of the chunks, the chunks.
Bytes container(const Bytes& chunks);

}  // namespace assetbuild
