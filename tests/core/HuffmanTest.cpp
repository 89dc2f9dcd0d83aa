// Canonical Huffman streams: the format worked out by hand for small inputs, round trips of random data, and
// damaged or hostile streams, which must be refused without reading or writing out of bounds.

#include <gtest/gtest.h>
#include <lang/Huffman16.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using lang::Huffman16;

namespace {

using Bytes = std::vector<unsigned char>;
using Symbols = std::vector<unsigned short>;

Bytes hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i < text.size(); i += 3)
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes compressed(const Symbols& symbols) {
  Huffman16 huffman;
  lang::Array<unsigned char> out;
  EXPECT_EQ(huffman.compress(symbols.data(), static_cast<int>(symbols.size()), &out), 1);
  return Bytes(out.begin(), out.end());
}

// Decodes into a buffer of the given capacity followed by guard units; -1 when refused.
int decodeInto(const Bytes& stream, int capacity, Symbols* decoded) {
  const unsigned short guard = 0xBEEF;
  std::vector<unsigned short> buffer(capacity + 8, guard);
  Huffman16 huffman;
  const int n = huffman.decompress(stream.data(), static_cast<int>(stream.size()), buffer.data(), capacity);
  for (int i = capacity; i < capacity + 8; ++i) EXPECT_EQ(buffer[i], guard) << "written past the capacity";
  if (n > 0) decoded->assign(buffer.begin(), buffer.begin() + n);
  if (n >= 0) {
    for (int i = n; i < capacity; ++i) EXPECT_EQ(buffer[i], guard) << "more units written than decoded";
  }
  return n;
}

Symbols decoded(const Bytes& stream) {
  Huffman16 huffman;
  lang::Array<unsigned short> out;
  out.add(12345);  // emptied first
  EXPECT_GE(huffman.decompress(stream.data(), static_cast<int>(stream.size()), &out), 0);
  return Symbols(out.begin(), out.end());
}

TEST(Huffman, WorkedExamples) {
  const struct {
    Symbols symbols;
    const char* stream;
  } cases[] = {
      // One length-2 entry of four symbols, B = 8, the codes 00 01 10 11 sent first bit in bit 0.
      {{1, 2, 3, 4}, "01 02 04 00 01 00 02 00 03 00 04 00 08 00 00 00 d8"},
      {{10, 20}, "01 01 02 00 0a 00 14 00 02 00 00 00 02"},
      // A single symbol is coded as one 0 bit.
      {{42, 42, 42, 42, 42}, "01 01 01 00 2a 00 05 00 00 00 00"},
      // Counts 4, 2, 1, 1: lengths 1, 2, 3, 3 (codes 0, 10, 110, 111), B = 14.
      {{5, 5, 5, 7, 7, 9, 1000, 5}, "03 01 01 00 02 01 00 03 02 00 05 00 07 00 09 00 e8 03 0e 00 00 00 a8 1d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    EXPECT_EQ(compressed(c.symbols), hex(c.stream));
    EXPECT_EQ(decoded(hex(c.stream)), c.symbols);
    Symbols raw;
    EXPECT_EQ(decodeInto(hex(c.stream), static_cast<int>(c.symbols.size()), &raw), static_cast<int>(c.symbols.size()));
    EXPECT_EQ(raw, c.symbols);
  }
}

// Entries may come in any order; within a length the symbols are reordered by value before codes are given.
TEST(Huffman, ReaderTakesLengthsInOrderAndSortsSymbols) {
  // (length 2, two symbols), (length 1, one symbol), symbols 9 30 7: 9 = 0, 7 = 10, 30 = 11.
  const Bytes description = hex("02 02 02 00 01 01 00 09 00 1e 00 07 00");
  Huffman16 huffman;
  EXPECT_EQ(huffman.readTree(description.data(), static_cast<int>(description.size())), 13);
  // Bits sent 0, 10, 11, 11, 0 = byte bits 0 1 0 1 1 1 1 0.
  const Bytes bits = hex("7a");
  unsigned short out[8];
  ASSERT_EQ(huffman.decode(bits.data(), 8, out, 8, 0), 5);
  EXPECT_EQ(Symbols(out, out + 5), (Symbols{9, 7, 30, 30, 9}));
  // Starting at bit 1 skips the first code.
  ASSERT_EQ(huffman.decode(bits.data(), 8, out, 8, 1), 4);
  EXPECT_EQ(Symbols(out, out + 4), (Symbols{7, 30, 30, 9}));

  const Bytes single = hex("01 00 01 00 2a 00");  // one symbol of length 0
  EXPECT_EQ(huffman.readTree(single.data(), static_cast<int>(single.size())), 6);
  EXPECT_EQ(decoded(hex("01 00 01 00 2a 00 05 00 00 00 00")), Symbols(5, 42));
}

TEST(Huffman, BitCountLimitsTheDecodedSymbols) {
  EXPECT_EQ(decoded(hex("01 02 04 00 01 00 02 00 03 00 04 00 00 00 00 00")), Symbols());
  // Seven of the eight bits: the last code is cut short and produces nothing.
  EXPECT_EQ(decoded(hex("01 02 04 00 01 00 02 00 03 00 04 00 07 00 00 00 d8")), (Symbols{1, 2, 3}));
}

TEST(Huffman, EmptyInputMakesAnEmptyStream) {
  Huffman16 huffman;
  lang::Array<unsigned char> out;
  out.add(7);
  EXPECT_EQ(huffman.compress(nullptr, 0, &out), 1);
  EXPECT_EQ(Bytes(out.begin(), out.end()), hex("00 00 00 00 00"));
  EXPECT_EQ(decoded(hex("00 00 00 00 00")), Symbols());
}

TEST(Huffman, EncodeRefusesSymbolsWithoutCode) {
  Huffman16 huffman;
  lang::Array<unsigned char> out;
  const Symbols symbols = {1, 2, 2};
  ASSERT_EQ(huffman.compress(symbols.data(), 3, &out), 1);
  const int size = out.size();
  const unsigned short unknown[] = {2, 3};
  EXPECT_EQ(huffman.encode(unknown, 2, &out), 0);
  EXPECT_EQ(out.size(), size);
}

TEST(Huffman, RandomDataRoundTrips) {
  std::mt19937 rng(2024);
  const struct {
    const char* name;
    int count;
    std::function<unsigned short()> draw;
  } cases[] = {
      {"uniform over 16 symbols", 5000, [&] { return static_cast<unsigned short>(rng() % 16); }},
      {"geometric", 20000,
       [&] { return static_cast<unsigned short>(std::geometric_distribution<int>(0.2)(rng) & 0xFFFF); }},
      {"full 16-bit range", 150000, [&] { return static_cast<unsigned short>(rng()); }},
      {"image-like: runs of a few colours", 30000,
       [&] { return static_cast<unsigned short>((rng() % 100 < 90) ? 0xF800 : (rng() % 100 < 50 ? 0x07E0 : rng())); }},
      {"one symbol", 1000, [] { return static_cast<unsigned short>(65535); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Symbols symbols(c.count);
    for (auto& s : symbols) s = c.draw();
    const Bytes stream = compressed(symbols);
    Symbols back;
    ASSERT_EQ(decodeInto(stream, c.count, &back), c.count);
    EXPECT_EQ(back, symbols);
    EXPECT_EQ(decoded(stream), symbols);
  }
}

TEST(Huffman, DamagedStreamsAreRefused) {
  const struct {
    const char* what;
    const char* stream;
  } cases[] = {
      {"nothing at all", ""},
      {"entries cut short", "02 01 01 00"},
      {"symbols cut short", "01 02 04 00 01 00 02 00 03 00"},
      {"bit count missing", "01 01 02 00 0a 00 14 00 02 00"},
      {"fewer bytes than the bit count needs", "01 01 02 00 0a 00 14 00 09 00 00 00 02"},
      {"negative bit count", "01 01 02 00 0a 00 14 00 ff ff ff ff 02"},
      {"incomplete code: three codes of length 2", "01 02 03 00 01 00 02 00 03 00 08 00 00 00 ff"},
      {"over-full code: three codes of length 1", "01 01 03 00 01 00 02 00 03 00 02 00 00 00 00"},
      {"over-full code: 1 x length 1 and 3 x length 2", "02 01 01 00 02 03 00 01 00 02 00 03 00 04 00 02 00 00 00 00"},
      {"code length above 32", "02 01 01 00 21 01 00 01 00 02 00 01 00 00 00 00"},
      {"one length listed twice", "02 01 01 00 01 01 00 01 00 02 00 02 00 00 00 00"},
      {"two symbols of length 0", "01 00 02 00 01 00 02 00 01 00 00 00 00"},
      {"single symbol of length 2", "01 02 01 00 01 00 02 00 00 00 00"},
      {"single symbol and a 1 bit", "01 01 01 00 2a 00 02 00 00 00 02"},
      {"no symbols but bits", "00 03 00 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes stream = hex(c.stream);
    Symbols out;
    EXPECT_EQ(decodeInto(stream, 16, &out), -1);
    Huffman16 huffman;
    lang::Array<unsigned short> array;
    EXPECT_EQ(huffman.decompress(stream.data(), static_cast<int>(stream.size()), &array), -1);
    EXPECT_EQ(array.size(), 0);
  }
}

TEST(Huffman, StreamsTooLongForTheirBufferAreRefused) {
  Symbols symbols(300);
  for (size_t i = 0; i < symbols.size(); ++i) symbols[i] = static_cast<unsigned short>(i % 7);
  const Bytes stream = compressed(symbols);
  Symbols out;
  EXPECT_EQ(decodeInto(stream, 299, &out), -1);  // guard units checked inside
  EXPECT_EQ(decodeInto(stream, 300, &out), 300);
  EXPECT_EQ(decodeInto(stream, 301, &out), 300);

  // Every cut of a valid stream is refused.
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    EXPECT_EQ(decodeInto(Bytes(stream.begin(), stream.begin() + cut), 300, &out), -1) << "cut at " << cut;
  }
}

// Random damage to valid streams: refused or decoded, but never a read or write out of bounds (the sanitizers
// watch the reads; the guard units the writes).
TEST(Huffman, RandomDamageNeverOverruns) {
  std::mt19937 rng(7);
  Symbols symbols(400);
  for (auto& s : symbols)
    s = static_cast<unsigned short>(std::min(60.0, std::abs(std::normal_distribution<>(0, 8)(rng))));
  const Bytes stream = compressed(symbols);
  for (int trial = 0; trial < 3000; ++trial) {
    Bytes damaged = stream;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) {
      // Mostly the description and the bit count, where damage has most effect.
      const size_t at = rng() % (rng() % 2 ? std::min<size_t>(damaged.size(), 80) : damaged.size());
      damaged[at] = static_cast<unsigned char>(rng());
    }
    if (rng() % 4 == 0) damaged.resize(rng() % damaged.size());
    // A fresh copy holds exactly the stream's bytes, so that the sanitizer sees any read beyond them.
    const Bytes view(damaged.begin(), damaged.end());
    Symbols out;
    const int n = decodeInto(view, 400, &out);
    EXPECT_LE(n, 400);
  }
}

}  // namespace
