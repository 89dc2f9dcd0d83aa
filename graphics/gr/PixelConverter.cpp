#include <gr/PixelConverter.h>
#include <lang/OutOfMemoryException.h>
#include <math/half.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace gr {

namespace {

using SF = SurfaceFormat;

// ---- the channel arithmetic, pixel by pixel ----

// Floating-point formats R16F .. A32B32G32R32F: bits per component and the position of the red, green, blue
// and alpha component in the pixel (-1 when absent).
struct FloatRow {
  int componentBits;
  int position[4];
};

constexpr FloatRow FLOAT_FORMATS[6] = {
    {16, {0, -1, -1, -1}}, {16, {0, 1, -1, -1}}, {16, {0, 1, 2, 3}},
    {32, {0, -1, -1, -1}}, {32, {0, 1, -1, -1}}, {32, {0, 1, 2, 3}},
};

int bitCount(unsigned v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

int lowestBit(unsigned v) {
  if (!v) return 32;
  int n = 0;
  while (!(v & 1u)) {
    v >>= 1;
    ++n;
  }
  return n;
}

// 8-bit value of a float channel: clamped to 0..1 (a NaN counts as 0), times 255, truncated.
inline uint8_t floatToByte(float f) {
  float v = f > 0.f ? (f < 1.f ? f : 1.f) : 0.f;
  return uint8_t(v * 255.f);
}

inline uint32_t readLE(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case 4:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    default:
      return 0;
  }
}

inline void writeLE(uint8_t* p, int bytes, uint32_t v) {
  for (int i = 0; i < bytes && i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The P4 pixel i of a row: the high nibble of byte i / 2 for even i, the low nibble for odd i.
inline unsigned readNibble(const uint8_t* rowStart, int i) {
  uint8_t b = rowStart[i >> 1];
  return (i & 1) ? (b & 0xFu) : (b >> 4);
}

inline void writeNibble(uint8_t* rowStart, int i, unsigned v) {
  uint8_t& b = rowStart[i >> 1];
  if (i & 1)
    b = uint8_t((b & 0xF0u) | (v & 0xFu));
  else
    b = uint8_t((b & 0x0Fu) | (v & 0xFu) << 4);
}

// A decoded colour. Integer formats give 8-bit channels and which channels the format has bits for;
// floating-point formats give their components as they are.
struct Colour {
  bool isFloat;
  uint8_t c[4];
  bool present[4];
  float f[4];
};

// Shifts and widths of a format's channels, ready for packing and unpacking.
struct Layout {
  int bits;
  int bytes;
  unsigned mask[4];
  int shift[4];
  int width[4];
  unsigned outside;  // bits outside all four masks
  const FloatRow* floatRow;

  explicit Layout(const SF& format) {
    bits = format.bitsPerPixel();
    bytes = bits / 8;
    unsigned all = 0;
    for (int ch = 0; ch < 4; ++ch) {
      mask[ch] = format.getChannelMask(ch);
      shift[ch] = lowestBit(mask[ch]);
      width[ch] = bitCount(mask[ch]);
      all |= mask[ch];
    }
    outside = ~all;
    floatRow = format.floatingPoint() ? &FLOAT_FORMATS[format.type() - SF::R16F] : nullptr;
  }

  void decode(const uint8_t* p, Colour* out) const {
    if (floatRow) {
      out->isFloat = true;
      for (int ch = 0; ch < 4; ++ch) {
        out->c[ch] = 0;
        out->present[ch] = true;
        int pos = floatRow->position[ch];
        if (pos < 0) {
          out->f[ch] = ch == 3 ? 1.f : 0.f;
        } else if (floatRow->componentBits == 16) {
          out->f[ch] = math::halfToFloat(uint16_t(readLE(p + 2 * pos, 2)));
        } else {
          std::memcpy(&out->f[ch], p + 4 * pos, 4);
        }
      }
      return;
    }
    uint32_t v = readLE(p, bytes);
    out->isFloat = false;
    for (int ch = 0; ch < 4; ++ch) {
      out->f[ch] = 0.f;
      out->present[ch] = mask[ch] != 0;
      out->c[ch] = mask[ch] ? uint8_t(((v & mask[ch]) >> shift[ch]) << (8 - width[ch])) : 0;
    }
  }

  // The 8-bit channels of a colour: float components clamped, absent integer channels 0.
  static void toBytes(const Colour& col, uint8_t out[4]) {
    for (int ch = 0; ch < 4; ++ch) out[ch] = col.isFloat ? floatToByte(col.f[ch]) : col.c[ch];
  }

  // The integer pixel value of a colour. Channels the colour's format lacks, and bits outside the masks,
  // are ones; floating-point colours have all four channels.
  uint32_t pack(const Colour& col) const {
    uint32_t v = outside;
    for (int ch = 0; ch < 4; ++ch) {
      if (!mask[ch]) continue;
      if (col.isFloat)
        v |= (uint32_t(floatToByte(col.f[ch])) >> (8 - width[ch])) << shift[ch];
      else if (!col.present[ch])
        v |= mask[ch];
      else
        v |= (uint32_t(col.c[ch]) >> (8 - width[ch])) << shift[ch];
    }
    return v;
  }

  void storeFloat(uint8_t* p, const Colour& col) const {
    for (int ch = 0; ch < 4; ++ch) {
      int pos = floatRow->position[ch];
      if (pos < 0) continue;
      float f = col.isFloat ? col.f[ch] : float(col.c[ch]) * 0.003921569f;
      if (floatRow->componentBits == 16) {
        writeLE(p + 2 * pos, 2, math::floatToHalf(f));
      } else {
        std::memcpy(p + 4 * pos, &f, 4);
      }
    }
  }
};

// Palette entries (16 or 256, whatever the palette's own format), decoded when first used: a source palette
// is read only at the indices the pixels use, a destination palette is read whole for the nearest search.
class DecodedPalette {
 public:
  DecodedPalette(const SF& paletteFormat, const void* palette, int n, bool whole)
      : m_layout(paletteFormat), m_data(static_cast<const uint8_t*>(palette)), m_count(n) {
    std::memset(m_ready, 0, sizeof(m_ready));
    if (whole)
      for (int i = 0; i < n; ++i) entry(i);
  }

  const Colour& entry(int i) const {
    if (!m_ready[i]) {
      const int step = m_layout.bits / 8;
      if (step > 0)
        m_layout.decode(m_data + i * step, &m_entries[i]);
      else
        m_entries[i] = Colour{false, {0, 0, 0, 0}, {false, false, false, false}, {0, 0, 0, 0}};
      Layout::toBytes(m_entries[i], m_bytes[i]);
      m_ready[i] = true;
    }
    return m_entries[i];
  }

  // The first entry nearest (sum of squared channel differences) to the colour; an exact match ends the
  // search.
  int nearest(const uint8_t c[4]) const {
    int best = 0;
    unsigned bestDistance = ~0u;
    for (int i = 0; i < m_count; ++i) {
      unsigned d = 0;
      for (int ch = 0; ch < 4; ++ch) {
        int diff = int(c[ch]) - int(m_bytes[i][ch]);
        d += unsigned(diff * diff);
      }
      if (d == 0) return i;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

 private:
  Layout m_layout;
  const uint8_t* m_data;
  int m_count;
  mutable bool m_ready[256];
  mutable Colour m_entries[256];
  mutable uint8_t m_bytes[256][4];
};

// ---- the tight loops ----

// Where the CPU may have wider vector units than the compiler's baseline (x86-64: SSE2), the loops are built
// twice and the better one is chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GR_VECTOR_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define GR_VECTOR_LOOP
#endif

template <int BYTES, class T>
inline T load(const uint8_t* p) {
  if (BYTES == 1) return p[0];
  if (BYTES == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return T(v);
  }
  if (BYTES == 3) return T(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
  uint32_t v;
  std::memcpy(&v, p, 4);
  return T(v);
}

template <int BYTES, class T>
inline void store(uint8_t* p, T v) {
  if (BYTES == 1) {
    p[0] = uint8_t(v);
  } else if (BYTES == 2) {
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
  } else if (BYTES == 3) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(uint32_t(v) >> 8);
    p[2] = uint8_t(uint32_t(v) >> 16);
  } else {
    const uint32_t w = uint32_t(v);
    std::memcpy(p, &w, 4);
  }
}

// The compiler's vector of N unsigned integers of the given bytes.
template <int BYTES, int N>
struct VectorOf;
template <>
struct VectorOf<1, 8> {
  typedef uint8_t type __attribute__((vector_size(8)));
};
template <>
struct VectorOf<1, 16> {
  typedef uint8_t type __attribute__((vector_size(16)));
};
template <>
struct VectorOf<2, 8> {
  typedef uint16_t type __attribute__((vector_size(16)));
};
template <>
struct VectorOf<2, 16> {
  typedef uint16_t type __attribute__((vector_size(32)));
};
template <>
struct VectorOf<4, 8> {
  typedef uint32_t type __attribute__((vector_size(32)));
};
template <>
struct VectorOf<1, 4> {
  typedef uint8_t type __attribute__((vector_size(4)));
};
template <>
struct VectorOf<2, 4> {
  typedef uint16_t type __attribute__((vector_size(8)));
};
template <>
struct VectorOf<4, 4> {
  typedef uint32_t type __attribute__((vector_size(16)));
};

// Between two integer formats without palettes: every destination channel is a shifted source channel, or
// ones. Channels that move by the same shift move together, so most pairs need one to three moves. The
// arithmetic runs in the narrowest type that holds both pixels, 32 bytes of pixels at a time in the
// compiler's vector types (which the vector units take whole or in halves), then pixel by pixel for the
// rest; 24-bit pixels go one by one.
#if defined(__GNUC__) && !defined(__clang__)
// Four 24-bit pixels and four 32-bit values, moved into each other with one byte shuffle. The 16 bytes read
// and written run 4 bytes past the four pixels: the loops keep two pixels in hand for the scalar tail, which
// writes its pixels afterwards. The top byte of a loaded value is left as the shuffle gives it: the channel
// masks never look at it.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
using Values4 = VectorOf<4, 4>::type;

inline void load24x4(const uint8_t* p, Values4* v) {
  const Bytes16 order = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11};
  Bytes16 raw;
  std::memcpy(&raw, p, 16);
  raw = __builtin_shuffle(raw, order);
  std::memcpy(v, &raw, 16);
}

inline void store24x4(uint8_t* p, const Values4& v) {
  const Bytes16 order = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 12, 13, 14, 15};
  Bytes16 bytes;
  std::memcpy(&bytes, &v, 16);
  bytes = __builtin_shuffle(bytes, order);
  std::memcpy(p, &bytes, 16);
}
#define GR_VECTOR_24 1
#else
#define GR_VECTOR_24 0
#endif

template <int BYTES, class Vector>
inline void loadVector(const uint8_t* p, Vector* v) {
  constexpr int LANES = int(sizeof(Vector) / sizeof((*v)[0]));
#if GR_VECTOR_24
  if constexpr (BYTES == 3) load24x4(p, v);
#endif
  if constexpr (BYTES != 3) {
    typename VectorOf<BYTES, LANES>::type raw;
    std::memcpy(&raw, p, sizeof raw);
    *v = __builtin_convertvector(raw, Vector);
  }
}

template <int BYTES, class Vector>
inline void storeVector(uint8_t* p, const Vector& v) {
  constexpr int LANES = int(sizeof(Vector) / sizeof(v[0]));
#if GR_VECTOR_24
  if constexpr (BYTES == 3) store24x4(p, v);
#endif
  if constexpr (BYTES != 3) {
    const typename VectorOf<BYTES, LANES>::type result = __builtin_convertvector(v, typename VectorOf<BYTES, LANES>::type);
    std::memcpy(p, &result, sizeof result);
  }
}

// Between two integer formats without palettes: every destination channel is a shifted source channel, or
// ones. Channels that move by the same shift move together, so most pairs need one to three moves. The
// arithmetic runs in the narrowest type that holds both pixels, 32 bytes of values at a time in the
// compiler's vector types (which the vector units take whole or in halves), then pixel by pixel for the
// rest.
template <int S, int D, int MOVES, class T>
GR_VECTOR_LOOP void moveChannels(uint8_t* __restrict d, const uint8_t* __restrict s, int count,
                                 const PixelConverter& c) {
  const PixelConverter::ChannelMoves& m = c.moves();
  const T k = T(m.constant);
  T mask[4];
  unsigned right[4], left[4];
  for (int j = 0; j < 4; ++j) {
    mask[j] = T(m.destinationMask[j]);
    right[j] = m.right[j];
    left[j] = m.left[j];
  }
  int i = 0;
  if constexpr ((S != 3 && D != 3) || GR_VECTOR_24) {
    // 24-bit pixels go four to a 16-byte vector, with two more in hand (see load24x4).
    constexpr bool THREE = S == 3 || D == 3;
    constexpr int LANES = THREE ? 4 : 32 / int(sizeof(T));
    constexpr int SPARE = THREE ? 2 : 0;
    using Vector = typename VectorOf<int(sizeof(T)), LANES>::type;
    for (; i + LANES + SPARE <= count; i += LANES) {
      Vector v;
      loadVector<S>(s + i * S, &v);
      Vector out = v & T(0);
      out |= k;
      for (int j = 0; j < MOVES; ++j) out |= ((v >> right[j]) << left[j]) & mask[j];
      storeVector<D>(d + i * D, out);
    }
  }
  for (; i < count; ++i) {
    const T v = load<S, T>(s + i * S);
    T out = k;
    for (int j = 0; j < MOVES; ++j) out |= T(T(T(v >> right[j]) << left[j]) & mask[j]);
    store<D, T>(d + i * D, out);
  }
}

// The same for sources whose pixels are 8-bit indices or 16-bit values: one table lookup per pixel.
template <int D>
GR_VECTOR_LOOP void lookUp8(uint8_t* __restrict d, const uint8_t* __restrict s, int count, const PixelConverter& c) {
  const uint32_t* table = c.table();
  for (int i = 0; i < count; ++i) store<D, uint32_t>(d + i * D, table[s[i]]);
}

// Two 4-bit indices a byte: one lookup of the pair of destination pixels.
template <int D>
GR_VECTOR_LOOP void lookUp4(uint8_t* __restrict d, const uint8_t* __restrict s, int count, const PixelConverter& c) {
  const uint64_t* pairs = c.pairs();
  const int bytes = count / 2;
  for (int i = 0; i < bytes; ++i) std::memcpy(d + i * 2 * D, &pairs[s[i]], 2 * D);
  if (count & 1) store<D, uint32_t>(d + (count - 1) * D, c.table()[s[bytes] >> 4]);
}

// A half float as an 8-bit channel: clamped to 0..1 (NaN as 0), times 255, truncated. Only the values
// between the smallest normal number and 1 need the multiplication; the rest are decided on the bits
// (negative numbers, subnormal numbers below 1/255 and NaN give 0, 1 and more give 255).
__attribute__((always_inline)) inline uint32_t halfToByte(uint32_t h) {
  const uint32_t bits = ((h & 0x7FFFu) << 13) + (112u << 23);
  float f;
  std::memcpy(&f, &bits, 4);
  uint32_t byte = uint32_t(int32_t(f * 255.f));
  byte = h >= 0x3C00u ? 255u : byte;
  byte = (h < 0x0400u || h > 0x7C00u) ? 0u : byte;  // small, negative (sign bit set: above 0x7C00) or NaN
  return byte;
}

// Channel CH (red, green, blue, alpha) of a floating-point pixel as an 8-bit value: clamped to 0..1 (NaN
// fails both comparisons and gives 0), times 255, truncated; 0 for an absent colour, 255 for absent alpha.
template <SF::SurfaceFormatType SOURCE, int CH>
__attribute__((always_inline)) inline uint32_t floatChannel(const uint8_t* pixel) {
  constexpr FloatRow ROW = FLOAT_FORMATS[SOURCE - SF::R16F];
  constexpr int POSITION = ROW.position[CH];
  if constexpr (POSITION < 0) {
    return CH == 3 ? 255u : 0u;
  } else if constexpr (ROW.componentBits == 16) {
    uint16_t h;
    std::memcpy(&h, pixel + 2 * POSITION, 2);
    return halfToByte(h);
  } else {
    float f;
    std::memcpy(&f, pixel + 4 * POSITION, 4);
    // min keeps a NaN, max then gives 0 for it (each returns its first operand unless the comparison holds),
    // the way the vector units' minimum and maximum do. A signed conversion, which vector units have too:
    // the value is 0..255 whatever f was.
    const float upper = 1.f < f ? 1.f : f;
    const float clamped = 0.f < upper ? upper : 0.f;
    return uint32_t(int32_t(clamped * 255.f));
  }
}

// Floating-point pixels into 32-bit pixels of 8-bit channels (A8B8G8R8, or A8R8G8B8 with red and blue
// exchanged).
template <SF::SurfaceFormatType SOURCE, bool RED_HIGH>
GR_VECTOR_LOOP void floatsTo8888(uint8_t* __restrict d, const uint8_t* __restrict s, int count,
                                 const PixelConverter&) {
  constexpr FloatRow ROW = FLOAT_FORMATS[SOURCE - SF::R16F];
  constexpr int COMPONENTS = (ROW.position[3] >= 0) ? 4 : (ROW.position[1] >= 0 ? 2 : 1);
  constexpr int BYTES = COMPONENTS * ROW.componentBits / 8;
  for (int i = 0; i < count; ++i) {
    const uint8_t* pixel = s + i * BYTES;
    const uint32_t out = floatChannel<SOURCE, 0>(pixel) << (RED_HIGH ? 16 : 0) | floatChannel<SOURCE, 1>(pixel) << 8 |
                         floatChannel<SOURCE, 2>(pixel) << (RED_HIGH ? 0 : 16) | floatChannel<SOURCE, 3>(pixel) << 24;
    std::memcpy(d + 4 * i, &out, 4);
  }
}

template <bool RED_HIGH>
PixelConverter::Kernel floatKernelFor(SF::SurfaceFormatType source) {
  switch (source) {
    case SF::R16F:
      return floatsTo8888<SF::R16F, RED_HIGH>;
    case SF::G16R16F:
      return floatsTo8888<SF::G16R16F, RED_HIGH>;
    case SF::A16B16G16R16F:
      return floatsTo8888<SF::A16B16G16R16F, RED_HIGH>;
    case SF::R32F:
      return floatsTo8888<SF::R32F, RED_HIGH>;
    case SF::G32R32F:
      return floatsTo8888<SF::G32R32F, RED_HIGH>;
    default:
      return floatsTo8888<SF::A32B32G32R32F, RED_HIGH>;
  }
}

// Exchanges the outer bytes of 32-bit pixels (A8R8G8B8 <-> A8B8G8R8).
GR_VECTOR_LOOP void swapRedBlue32(uint8_t* __restrict d, const uint8_t* __restrict s, int count, const PixelConverter&) {
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(d + 4 * i, &v, 4);
  }
}

// 24-bit pixels into 32-bit ones with opaque alpha, bytes in the same order (B8G8R8 -> A8B8G8R8, R8G8B8 ->
// A8R8G8B8) or turned round (R8G8B8 -> A8B8G8R8, B8G8R8 -> A8R8G8B8).
template <bool TURN>
GR_VECTOR_LOOP void widen24(uint8_t* __restrict d, const uint8_t* __restrict s, int count, const PixelConverter&) {
  for (int i = 0; i < count; ++i) {
    d[4 * i] = s[3 * i + (TURN ? 2 : 0)];
    d[4 * i + 1] = s[3 * i + 1];
    d[4 * i + 2] = s[3 * i + (TURN ? 0 : 2)];
    d[4 * i + 3] = 0xFF;
  }
}

// 32-bit pixels into 24-bit ones, alpha dropped.
template <bool TURN>
GR_VECTOR_LOOP void narrow32(uint8_t* __restrict d, const uint8_t* __restrict s, int count, const PixelConverter&) {
  for (int i = 0; i < count; ++i) {
    d[3 * i] = s[4 * i + (TURN ? 2 : 0)];
    d[3 * i + 1] = s[4 * i + 1];
    d[3 * i + 2] = s[4 * i + (TURN ? 0 : 2)];
  }
}

// R8G8B8 <-> B8G8R8: the outer bytes change places.
GR_VECTOR_LOOP void swap24(uint8_t* __restrict d, const uint8_t* __restrict s, int count, const PixelConverter&) {
  for (int i = 0; i < count; ++i) {
    const uint8_t b0 = s[3 * i], b1 = s[3 * i + 1], b2 = s[3 * i + 2];
    d[3 * i] = b2;
    d[3 * i + 1] = b1;
    d[3 * i + 2] = b0;
  }
}

void skip(uint8_t*, const uint8_t*, int, const PixelConverter&) {}

void copyBits(uint8_t* d, const uint8_t* s, int count, const PixelConverter& c);

template <int S, int D, class T>
PixelConverter::Kernel moveKernelWith(int moves) {
  switch (moves) {
    case 1:
      return moveChannels<S, D, 1, T>;
    case 2:
      return moveChannels<S, D, 2, T>;
    case 3:
      return moveChannels<S, D, 3, T>;
    default:
      return moveChannels<S, D, 4, T>;
  }
}

template <int D>
PixelConverter::Kernel moveKernelFrom(int sourceBytes, int moves) {
  // 16 bits hold both pixels when neither is wider.
  using Narrow = std::conditional_t<(D <= 2), uint16_t, uint32_t>;
  switch (sourceBytes) {
    case 1:
      return moveKernelWith<1, D, Narrow>(moves);
    case 2:
      return moveKernelWith<2, D, Narrow>(moves);
    case 3:
      return moveKernelWith<3, D, uint32_t>(moves);
    default:
      return moveKernelWith<4, D, uint32_t>(moves);
  }
}

PixelConverter::Kernel moveKernel(int sourceBytes, int destinationBytes, int moves) {
  switch (destinationBytes) {
    case 1:
      return moveKernelFrom<1>(sourceBytes, moves);
    case 2:
      return moveKernelFrom<2>(sourceBytes, moves);
    case 3:
      return moveKernelFrom<3>(sourceBytes, moves);
    default:
      return moveKernelFrom<4>(sourceBytes, moves);
  }
}

PixelConverter::Kernel lookUpKernel(bool fourBits, int destinationBytes) {
  switch (destinationBytes) {
    case 1:
      return fourBits ? lookUp4<1> : lookUp8<1>;
    case 2:
      return fourBits ? lookUp4<2> : lookUp8<2>;
    case 3:
      return fourBits ? lookUp4<3> : lookUp8<3>;
    default:
      return fourBits ? lookUp4<4> : lookUp8<4>;
  }
}

// The byte shuffles that beat the channel moves: pairs of 8-bit-channel formats. Where 24-bit pixels are
// moved in vectors the channel moves do as well for them.
PixelConverter::Kernel shuffleKernel(SF::SurfaceFormatType dst, SF::SurfaceFormatType src) {
  if ((src == SF::A8R8G8B8 && dst == SF::A8B8G8R8) || (src == SF::A8B8G8R8 && dst == SF::A8R8G8B8))
    return swapRedBlue32;
  if (GR_VECTOR_24) return nullptr;
  if ((src == SF::R8G8B8 && dst == SF::B8G8R8) || (src == SF::B8G8R8 && dst == SF::R8G8B8)) return swap24;
  if ((src == SF::B8G8R8 && dst == SF::A8B8G8R8) || (src == SF::R8G8B8 && dst == SF::A8R8G8B8)) return widen24<false>;
  if ((src == SF::R8G8B8 && dst == SF::A8B8G8R8) || (src == SF::B8G8R8 && dst == SF::A8R8G8B8)) return widen24<true>;
  if ((src == SF::A8B8G8R8 && dst == SF::B8G8R8) || (src == SF::A8R8G8B8 && dst == SF::R8G8B8) ||
      (src == SF::X8B8G8R8 && dst == SF::B8G8R8) || (src == SF::X8R8G8B8 && dst == SF::R8G8B8))
    return narrow32<false>;
  if ((src == SF::A8R8G8B8 && dst == SF::B8G8R8) || (src == SF::A8B8G8R8 && dst == SF::R8G8B8) ||
      (src == SF::X8R8G8B8 && dst == SF::B8G8R8) || (src == SF::X8B8G8R8 && dst == SF::R8G8B8))
    return narrow32<true>;
  return nullptr;
}

// Whether the pair is two integer formats of 1 to 4 whole bytes without palettes.
bool integerPair(const SF& a, const SF& b) {
  for (const SF* f : {&a, &b}) {
    const int bits = f->bitsPerPixel();
    if (f->paletted() || f->floatingPoint() || f->compressed() || bits < 8 || bits > 32 || bits % 8) return false;
  }
  return true;
}

// ---- ETC1 blocks straight into the destination format ----

#if GR_VECTOR_24
typedef uint32_t Words8 __attribute__((vector_size(32)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// What decoding an ETC1 block looks up: the base colour bytes of both modes, and the intensity modifiers of
// every pair of tables as bytes that add to the blue, green and red bytes of the block's eight A8R8G8B8
// colours (sub-block 0's four, then sub-block 1's): {m0, m1, m0, m1} of the first table, then of the second.
// Colours 0, 1 and 4, 5 add the modifier, colours 2, 3 and 6, 7 take it away.
struct Etc1Tables {
  uint8_t individual[2][256];    // the 4-bit base of the high and of the low nibble, widened
  uint8_t differential[2][256];  // the 5-bit base, and the base plus the 3-bit delta, widened
  Bytes32 magnitudes[64];        // by table pair: first table << 3 | second table
  Etc1Tables() {
    static const int MODIFIERS[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    for (int v = 0; v < 256; ++v) {
      individual[0][v] = uint8_t((v >> 4) * 17);
      individual[1][v] = uint8_t((v & 15) * 17);
      const int base = v >> 3;
      const int delta = (v & 7) >= 4 ? (v & 7) - 8 : (v & 7);
      const int second = (base + delta) & 31;
      differential[0][v] = uint8_t(base << 3 | base >> 2);
      differential[1][v] = uint8_t(second << 3 | second >> 2);
    }
    for (int pair = 0; pair < 64; ++pair)
      for (int colour = 0; colour < 8; ++colour)
        for (int byte = 0; byte < 4; ++byte)
          magnitudes[pair][4 * colour + byte] =
              uint8_t(byte == 3 ? 0 : MODIFIERS[colour < 4 ? pair >> 3 : pair & 7][colour & 1]);
  }
};

// ETC1 blocks (individual and differential mode, flip bit, the standard modifiers) of a width x height
// picture, blocks row by row, decoded into the converter's destination format of D bytes a pixel: the eight
// colours of a block are made in one byte vector (base plus or minus the modifiers, clamped by saturating
// arithmetic) and converted with the converter's MOVES channel moves; then each two rows of four pixels pick
// their colours with one shuffle. Partial blocks at the right and bottom edges are cut.
template <int D, int MOVES>
void etc1Rows(uint8_t* d, int pitch, const uint8_t* blocks, int width, int height,
                             const PixelConverter& c) {
  static const Etc1Tables TABLES;
  const PixelConverter::ChannelMoves& m = c.moves();
  const uint32_t constant = m.constant;
  uint32_t mask[4], right[4], left[4];
  for (int j = 0; j < 4; ++j) {
    mask[j] = m.destinationMask[j];
    right[j] = m.right[j];
    left[j] = m.left[j];
  }
  const Bytes32 adds = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0,
                        255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0};
  // Pixel (x, y) takes bit x * 4 + y of each half of the index bits; rows 0 and 1, then rows 2 and 3.
  const Words8 upperShifts = {0, 4, 8, 12, 1, 5, 9, 13};
  const Words8 lowerShifts = {2, 6, 10, 14, 3, 7, 11, 15};
  const Words8 sideBySide = {0, 0, 4, 4, 0, 0, 4, 4};
  const int blocksPerRow = (width + 3) / 4;
  using Packed = typename VectorOf<D, 8>::type;
  for (int by = 0; by * 4 < height; ++by) {
    const int rows = height - by * 4 < 4 ? height - by * 4 : 4;
    for (int bx = 0; bx < blocksPerRow; ++bx) {
      const uint8_t* b = blocks + ((long long)blocksPerRow * by + bx) * 8;
      const uint8_t(*bases)[256] = (b[3] & 2) ? TABLES.differential : TABLES.individual;
      const uint32_t base0 = 0xFF000000u | uint32_t(bases[0][b[0]]) << 16 | uint32_t(bases[0][b[1]]) << 8 | bases[0][b[2]];
      const uint32_t base1 = 0xFF000000u | uint32_t(bases[1][b[0]]) << 16 | uint32_t(bases[1][b[1]]) << 8 | bases[1][b[2]];
      const Words8 baseWords = {base0, base0, base0, base0, base1, base1, base1, base1};
      Bytes32 baseBytes;
      std::memcpy(&baseBytes, &baseWords, 32);
      const Bytes32 magnitude = TABLES.magnitudes[(b[3] >> 2) & 63];
      Bytes32 up = baseBytes + magnitude;
      up |= (Bytes32)(up < baseBytes);
      Bytes32 down = baseBytes - magnitude;
      down &= ~(Bytes32)(down > baseBytes);
      const Bytes32 mixed = (up & adds) | (down & ~adds);
      Words8 argb;
      std::memcpy(&argb, &mixed, 32);
      Words8 colours = argb & 0u;
      colours |= constant;
      for (int j = 0; j < MOVES; ++j) colours |= ((argb >> right[j]) << left[j]) & mask[j];

      const uint32_t bits = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
      // The flip bit picks the sub-blocks by arithmetic: a branch on it would be mispredicted half the time.
      const uint32_t unflipped = uint32_t(b[3] & 1) - 1u;  // all ones without flip
      const Words8 all = {bits, bits, bits, bits, bits, bits, bits, bits};
      const Words8 upper = all >> upperShifts;
      const Words8 lower = all >> lowerShifts;
      const Words8 upperSub = sideBySide & unflipped;
      const Words8 lowerSub = (sideBySide & unflipped) | (4u & ~unflipped);
      const Words8 pixels[2] = {
          __builtin_shuffle(colours, ((upper >> 15) & 2u) | (upper & 1u) | upperSub),
          __builtin_shuffle(colours, ((lower >> 15) & 2u) | (lower & 1u) | lowerSub)};
      const int columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
      uint8_t* out = d + (long long)(by * 4) * pitch + bx * 4 * D;
      const Packed packed[2] = {__builtin_convertvector(pixels[0], Packed), __builtin_convertvector(pixels[1], Packed)};
      if (columns == 4 && rows == 4) {
        // Each two rows of four pixels, 4 * D bytes a row, taken out of the vector as whole lanes.
        for (int half = 0; half < 2; ++half) {
          uint8_t* first = out + (long long)(half * 2) * pitch;
          if constexpr (D == 4) {
            typedef uint32_t Quarter __attribute__((vector_size(16)));
            const Quarter row0 = {packed[half][0], packed[half][1], packed[half][2], packed[half][3]};
            const Quarter row1 = {packed[half][4], packed[half][5], packed[half][6], packed[half][7]};
            std::memcpy(first, &row0, 16);
            std::memcpy(first + pitch, &row1, 16);
          } else {
            typedef std::conditional_t<D == 1, uint32_t, uint64_t> Lane;
            typedef Lane Lanes __attribute__((vector_size(2 * sizeof(Lane))));
            const Lanes lanes = (Lanes)packed[half];
            const Lane row0 = lanes[0], row1 = lanes[1];
            std::memcpy(first, &row0, sizeof row0);
            std::memcpy(first + pitch, &row1, sizeof row1);
          }
        }
      } else {
        // A block cut by the picture's edge.
        uint8_t bytes[2 * sizeof(Packed)];
        std::memcpy(bytes, packed, sizeof bytes);
        for (int y = 0; y < rows; ++y)
          std::memcpy(out + (long long)y * pitch, bytes + y * 4 * D, size_t(columns * D));
      }
    }
  }
}

#if defined(__x86_64__)
// ---- ETC1 with the AVX2 instructions, where the CPU has them ----
// Per block: both base colours from one table look-up per channel (scalar work, beside the vector units),
// the eight colours by saturating byte arithmetic, the channel moves, then the sixteen pixels' colour numbers
// from the index bits by a byte shuffle and a bit test, and the pixels by one more shuffle from the eight
// colours. Nothing branches on the block's bits.
struct Etc1Avx2Tables {
  // Both base colours of one channel byte in their place in an A8R8G8B8 colour, the low 32 bits for sub-block
  // 0 and the high ones for sub-block 1: individual mode, then differential mode; for red, green, and blue
  // (which brings the opaque alpha of both).
  uint64_t bases[3][2][256];
  // By pair of modifier tables (first table << 3 | second table): the bytes that raise the blue, green and red
  // bytes of the block's eight A8R8G8B8 colours (colours 0, 1, 4 and 5), then those that lower them (2, 3, 6
  // and 7); zero elsewhere.
  alignas(32) uint8_t modifiers[2][64][32];
  // Byte shuffles and bit masks that spread the index bits over the pixels, row by row. For 16-bit pixels
  // a 16-bit lane holds the low and the high index bit of its pixel; otherwise the first 128-bit lane holds
  // the sixteen low bits and the second the high ones.
  alignas(32) uint8_t select16[32], bit16[32], weight16[32];
  alignas(32) uint8_t select8[32], bit8[32], weight8[32];
  // What the sub-block adds to a pixel's colour number (without, then with the flip bit): for 16-bit pixels
  // as the pair of byte offsets of the colour, otherwise as the colour number.
  alignas(32) uint16_t offsets16[2][16];
  alignas(16) uint8_t offsets8[2][16];
  // 0x0101 in every 16-bit lane (made at run time, so that the multiplication stays one instruction).
  alignas(32) uint16_t bytePairs[16];

  Etc1Avx2Tables() {
    for (uint16_t& pair : bytePairs) pair = 0x0101;
    static const int MODIFIERS[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    for (int v = 0; v < 256; ++v) {
      const uint64_t high = uint64_t(v >> 4) * 17, low = uint64_t(v & 15) * 17;
      const int base = v >> 3;
      const int delta = (v & 7) >= 4 ? (v & 7) - 8 : (v & 7);
      const int second = (base + delta) & 31;
      const uint64_t both[2] = {high | low << 32,
                                uint64_t(base << 3 | base >> 2) | uint64_t(second << 3 | second >> 2) << 32};
      for (int mode = 0; mode < 2; ++mode) {
        bases[0][mode][v] = both[mode] << 16;
        bases[1][mode][v] = both[mode] << 8;
        bases[2][mode][v] = both[mode] | 0xFF000000FF000000ull;
      }
    }
    for (int pair = 0; pair < 64; ++pair)
      for (int colour = 0; colour < 8; ++colour)
        for (int byte = 0; byte < 4; ++byte) {
          const uint8_t magnitude = uint8_t(byte == 3 ? 0 : MODIFIERS[colour < 4 ? pair >> 3 : pair & 7][colour & 1]);
          modifiers[0][pair][4 * colour + byte] = (colour & 2) ? 0 : magnitude;
          modifiers[1][pair][4 * colour + byte] = (colour & 2) ? magnitude : 0;
        }
    for (int p = 0; p < 16; ++p) {
      const int x = p & 3, y = p >> 2, k = 4 * x + y;  // the index bits run down the columns
      // Bits 0 .. 7 of each half are in the half's second byte (bytes 7 and 5 of the block), 8 .. 15 in its first.
      const uint8_t lowByte = uint8_t(k < 8 ? 7 : 6), highByte = uint8_t(k < 8 ? 5 : 4), bit = uint8_t(1u << (k & 7));
      select16[2 * p] = lowByte;
      select16[2 * p + 1] = highByte;
      bit16[2 * p] = bit16[2 * p + 1] = bit;
      weight16[2 * p] = 2;
      weight16[2 * p + 1] = 4;
      select8[p] = lowByte;
      select8[16 + p] = highByte;
      bit8[p] = bit8[16 + p] = bit;
      weight8[p] = 1;
      weight8[16 + p] = 2;
      for (int flip = 0; flip < 2; ++flip) {
        const int sub = flip ? (y >= 2) : (x >= 2);
        offsets16[flip][p] = uint16_t(0x0100 + sub * 0x0808);
        offsets8[flip][p] = uint8_t(sub * 4);
      }
    }
  }
};

enum { RIGHT_SHIFTS, BOTH_SHIFTS, TO_R5G6B5 };

// A converter's channel moves, ready for the vector units; a constant without bits inside the destination
// pixel costs nothing.
struct Etc1Avx2Moves {
  __m256i constant;
  __m256i mask[4];
  __m128i right[4];
  __m128i left[4];
  bool withConstant;
};

#define GR_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The eight colours of a block in the destination format, one in each 32-bit lane: sub-block 0's four in the
// first 128-bit lane, sub-block 1's in the second. SHIFTS says how the channel moves go: RIGHT_SHIFTS,
// BOTH_SHIFTS (some move left), or TO_R5G6B5 (the moves into R5G6B5, made by multiplications).
template <int MOVES, int SHIFTS>
GR_AVX2_INLINE __m256i etc1Colours(const uint8_t* b, const Etc1Avx2Tables& t, const Etc1Avx2Moves& m) {
  const unsigned control = b[3];
  const uint64_t* bases = &t.bases[0][0][0] + (control & 2) * 128;  // the mode's table of red
  const uint64_t both = bases[b[0]] | bases[512 + b[1]] | bases[1024 + b[2]];
  const __m256i base = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(_mm_cvtsi64_si128((long long)both)),
                                                   _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
  const __m256i* modifiers = reinterpret_cast<const __m256i*>(&t.modifiers[0][0][0] + (control & 0xFC) * 8);
  const __m256i argb = _mm256_subs_epu8(_mm256_adds_epu8(base, _mm256_load_si256(modifiers)),
                                        _mm256_load_si256(modifiers + 64));
  if constexpr (SHIFTS == TO_R5G6B5) {
    // The top 5, 6 and 5 bits of red, green and blue: 64 * green + blue in the low 16 bits and red in the
    // high ones, then 2048 * red added: the pixel, times 8.
    const __m256i kept = _mm256_and_si256(argb, _mm256_set1_epi32(0x00F8FCF8));
    const __m256i sums = _mm256_maddubs_epi16(kept, _mm256_set1_epi32(0x00014001));
    return _mm256_srli_epi32(_mm256_madd_epi16(sums, _mm256_set1_epi32(0x08000001)), 3);
  }
  __m256i colours = m.withConstant ? m.constant : _mm256_setzero_si256();
  for (int j = 0; j < MOVES; ++j) {
    __m256i moved = _mm256_srl_epi32(argb, m.right[j]);
    if (SHIFTS == BOTH_SHIFTS) moved = _mm256_sll_epi32(moved, m.left[j]);
    colours = _mm256_or_si256(colours, _mm256_and_si256(moved, m.mask[j]));
  }
  return colours;
}

// The block's index bits tested pixel by pixel: the bytes of select, of the block, against the bytes of bit.
GR_AVX2_INLINE __m256i etc1IndexBits(const uint8_t* b, __m256i select, __m256i bit) {
  uint64_t raw;
  std::memcpy(&raw, b, 8);
  const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi64x((long long)raw), select);
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// Each pixel's pair of byte offsets into a block's eight 16-bit colours, which a 128-bit lane holds.
GR_AVX2_INLINE __m256i etc1Offsets16(const uint8_t* b, const Etc1Avx2Tables& t, __m256i select, __m256i bit,
                                     __m256i weight) {
  const __m256i sum =
      _mm256_mullo_epi16(_mm256_maddubs_epi16(weight, etc1IndexBits(b, select, bit)),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(t.bytePairs)));
  return _mm256_sub_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.offsets16[b[3] & 1])), sum);
}

// The sixteen 16-bit pixels of a block: rows 0 and 1 in the first 128-bit lane, rows 2 and 3 in the second.
template <int MOVES, int SHIFTS>
GR_AVX2_INLINE __m256i etc1Pixels16(const uint8_t* b, const Etc1Avx2Tables& t, const Etc1Avx2Moves& m,
                                    __m256i select, __m256i bit, __m256i weight) {
  const __m256i lowHalves = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                             0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i table =
      _mm256_permute4x64_epi64(_mm256_shuffle_epi8(etc1Colours<MOVES, SHIFTS>(b, t, m), lowHalves), 0x88);
  return _mm256_shuffle_epi8(table, etc1Offsets16(b, t, select, bit, weight));
}

// The pixels of two blocks side by side, as etc1Pixels16 gives them: the 16-bit colours of both made with one
// instruction (the colours hold no bits above the pixel's).
template <int MOVES, int SHIFTS>
GR_AVX2_INLINE void etc1Pixels16x2(const uint8_t* b, const Etc1Avx2Tables& t, const Etc1Avx2Moves& m, __m256i select,
                                   __m256i bit, __m256i weight, __m256i* left, __m256i* right) {
  // Sub-block 0 of both blocks in the first 128-bit lane, sub-block 1 of both in the second.
  const __m256i both = _mm256_packus_epi32(etc1Colours<MOVES, SHIFTS>(b, t, m), etc1Colours<MOVES, SHIFTS>(b + 8, t, m));
  *left = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(both, 0x88), etc1Offsets16(b, t, select, bit, weight));
  *right = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(both, 0xDD), etc1Offsets16(b + 8, t, select, bit, weight));
}

// Each pixel's colour number 0 .. 7 of a block, row by row.
GR_AVX2_INLINE __m128i etc1Numbers(const uint8_t* b, const Etc1Avx2Tables& t, __m256i select, __m256i bit,
                                   __m256i weight) {
  const __m256i weighted = _mm256_and_si256(etc1IndexBits(b, select, bit), weight);
  return _mm_or_si128(_mm_or_si128(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1)),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(t.offsets8[b[3] & 1])));
}

// Stores 4 * D bytes of each of rows rows of a block, from a buffer of whole rows.
template <int D>
inline void storeCut(uint8_t* out, int pitch, const uint8_t* rowsOfBlock, int columns, int rows) {
  for (int y = 0; y < rows; ++y) std::memcpy(out + (long long)y * pitch, rowsOfBlock + y * 4 * D, size_t(columns * D));
}

template <int D, int MOVES, int SHIFTS>
__attribute__((target("avx2"))) void etc1RowsAvx2(uint8_t* d, int pitch, const uint8_t* blocks, int width,
                                                  int height, const PixelConverter& c) {
  static const Etc1Avx2Tables TABLES;
  const PixelConverter::ChannelMoves& cm = c.moves();
  Etc1Avx2Moves m;
  const uint32_t pixelBits = D == 4 ? ~0u : (1u << (8 * D)) - 1;
  m.constant = _mm256_set1_epi32(int(cm.constant & pixelBits));
  m.withConstant = (cm.constant & pixelBits) != 0;
  for (int j = 0; j < 4; ++j) {
    m.mask[j] = _mm256_set1_epi32(int(cm.destinationMask[j]));
    m.right[j] = _mm_cvtsi32_si128(int(cm.right[j]));
    m.left[j] = _mm_cvtsi32_si128(int(cm.left[j]));
  }
  const __m256i select = _mm256_load_si256(reinterpret_cast<const __m256i*>(D == 2 ? TABLES.select16 : TABLES.select8));
  const __m256i bit = _mm256_load_si256(reinterpret_cast<const __m256i*>(D == 2 ? TABLES.bit16 : TABLES.bit8));
  const __m256i weight = _mm256_load_si256(reinterpret_cast<const __m256i*>(D == 2 ? TABLES.weight16 : TABLES.weight8));
  const int blocksPerRow = (width + 3) / 4;
  for (int by = 0; by * 4 < height; ++by) {
    const int rows = height - by * 4 < 4 ? height - by * 4 : 4;
    const uint8_t* b = blocks + (long long)blocksPerRow * by * 8;
    uint8_t* out = d + (long long)(by * 4) * pitch;
    uint8_t* const out1 = out + pitch;
    uint8_t* const out2 = out + 2 * (long long)pitch;
    uint8_t* const out3 = out + 3 * (long long)pitch;
    int bx = 0;
    if (rows == 4) {
      const int whole = width / 4;  // blocks not cut by the right edge
      if constexpr (D == 2) {
        // Two blocks side by side give 16 bytes of each row.
        for (; bx + 2 <= whole; bx += 2, b += 16) {
          __m256i left, right;
          etc1Pixels16x2<MOVES, SHIFTS>(b, TABLES, m, select, bit, weight, &left, &right);
          const __m256i even = _mm256_unpacklo_epi64(left, right), odd = _mm256_unpackhi_epi64(left, right);
          const long long at = (long long)bx * 8;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm256_castsi256_si128(even));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + at), _mm256_castsi256_si128(odd));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out2 + at), _mm256_extracti128_si256(even, 1));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out3 + at), _mm256_extracti128_si256(odd, 1));
        }
      } else {
        for (; bx < whole; ++bx, b += 8) {
          const long long at = (long long)bx * 4 * D;
          const __m256i colours = etc1Colours<MOVES, SHIFTS>(b, TABLES, m);
          const __m128i numbers = etc1Numbers(b, TABLES, select, bit, weight);
          if constexpr (D == 4) {
            const __m256i upper = _mm256_permutevar8x32_epi32(colours, _mm256_cvtepu8_epi32(numbers));
            const __m256i lower = _mm256_permutevar8x32_epi32(colours, _mm256_cvtepu8_epi32(_mm_srli_si128(numbers, 8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm256_castsi256_si128(upper));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + at), _mm256_extracti128_si256(upper, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out2 + at), _mm256_castsi256_si128(lower));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out3 + at), _mm256_extracti128_si256(lower, 1));
          } else {
            const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                      0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            const __m128i table = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(colours, lowBytes), _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4)));
            const __m128i pixels = _mm_shuffle_epi8(table, numbers);
            const int row0 = _mm_cvtsi128_si32(pixels), row1 = _mm_extract_epi32(pixels, 1);
            const int row2 = _mm_extract_epi32(pixels, 2), row3 = _mm_extract_epi32(pixels, 3);
            std::memcpy(out + at, &row0, 4);
            std::memcpy(out1 + at, &row1, 4);
            std::memcpy(out2 + at, &row2, 4);
            std::memcpy(out3 + at, &row3, 4);
          }
        }
      }
    }
    // The rest of the block row one block at a time, through a buffer: a block cut by the picture's right or
    // bottom edge, or the last of an odd number of 16-bit blocks.
    for (; bx < blocksPerRow; ++bx, b += 8) {
      const int columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
      alignas(32) uint8_t cut[16 * D];
      if constexpr (D == 2) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(cut),
                           etc1Pixels16<MOVES, SHIFTS>(b, TABLES, m, select, bit, weight));
      } else {
        const __m256i colours = etc1Colours<MOVES, SHIFTS>(b, TABLES, m);
        const __m128i numbers = etc1Numbers(b, TABLES, select, bit, weight);
        if constexpr (D == 4) {
          _mm256_store_si256(reinterpret_cast<__m256i*>(cut),
                             _mm256_permutevar8x32_epi32(colours, _mm256_cvtepu8_epi32(numbers)));
          _mm256_store_si256(reinterpret_cast<__m256i*>(cut + 32),
                             _mm256_permutevar8x32_epi32(colours, _mm256_cvtepu8_epi32(_mm_srli_si128(numbers, 8))));
        } else {
          const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                    0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
          const __m128i table = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
              _mm256_shuffle_epi8(colours, lowBytes), _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4)));
          _mm_store_si128(reinterpret_cast<__m128i*>(cut), _mm_shuffle_epi8(table, numbers));
        }
      }
      storeCut<D>(out + (long long)bx * 4 * D, pitch, cut, columns, rows);
    }
  }
}
#undef GR_AVX2_INLINE

template <int D, int SHIFTS>
void etc1RowsAvx2With(int moves, uint8_t* d, int pitch, const uint8_t* blocks, int width, int height,
                      const PixelConverter& c) {
  switch (moves) {
    case 0:
      return etc1RowsAvx2<D, 0, SHIFTS>(d, pitch, blocks, width, height, c);
    case 1:
      return etc1RowsAvx2<D, 1, SHIFTS>(d, pitch, blocks, width, height, c);
    case 2:
      return etc1RowsAvx2<D, 2, SHIFTS>(d, pitch, blocks, width, height, c);
    case 3:
      return etc1RowsAvx2<D, 3, SHIFTS>(d, pitch, blocks, width, height, c);
    default:
      return etc1RowsAvx2<D, 4, SHIFTS>(d, pitch, blocks, width, height, c);
  }
}
#endif

template <int D>
void etc1RowsWith(int moves, uint8_t* d, int pitch, const uint8_t* blocks, int width, int height,
                  const PixelConverter& c) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    if constexpr (D == 2)
      if (c.destinationFormat().type() == SF::R5G6B5)
        return etc1RowsAvx2<D, 3, TO_R5G6B5>(d, pitch, blocks, width, height, c);
    bool left = false;
    for (int j = 0; j < moves; ++j) left = left || c.moves().left[j] != 0;
    if (left) return etc1RowsAvx2With<D, BOTH_SHIFTS>(moves, d, pitch, blocks, width, height, c);
    return etc1RowsAvx2With<D, RIGHT_SHIFTS>(moves, d, pitch, blocks, width, height, c);
  }
#endif
  switch (moves) {
    case 0:
      return etc1Rows<D, 0>(d, pitch, blocks, width, height, c);
    case 1:
      return etc1Rows<D, 1>(d, pitch, blocks, width, height, c);
    case 2:
      return etc1Rows<D, 2>(d, pitch, blocks, width, height, c);
    case 3:
      return etc1Rows<D, 3>(d, pitch, blocks, width, height, c);
    default:
      return etc1Rows<D, 4>(d, pitch, blocks, width, height, c);
  }
}
#endif

}  // namespace

// The per-pixel path: source and destination layouts and palettes.
struct PixelConverter::General {
  Layout destination;
  Layout source;
  std::unique_ptr<DecodedPalette> sourcePalette;
  std::unique_ptr<DecodedPalette> destinationPalette;

  General(const SF& dst, const SF& src) : destination(dst), source(src) {}

  static void convert(uint8_t* d, const uint8_t* s, int count, const PixelConverter& c) {
    const General& g = *c.m_general;
    const SF::SurfaceFormatType srcType = c.m_source.type();
    Colour colour;
    for (int i = 0; i < count; ++i) {
      if (g.sourcePalette)
        colour = g.sourcePalette->entry(srcType == SF::P8 ? s[i] : int(readNibble(s, i)));
      else
        g.source.decode(s + (long long)i * g.source.bytes, &colour);

      if (g.destination.floatRow) {
        g.destination.storeFloat(d + (long long)i * g.destination.bytes, colour);
        continue;
      }
      uint32_t value;
      if (g.destinationPalette) {
        uint8_t bytes[4];
        Layout::toBytes(colour, bytes);
        value = uint32_t(g.destinationPalette->nearest(bytes));
      } else {
        value = g.destination.pack(colour);
      }
      if (g.destination.bits == 4)
        writeNibble(d, i, value);
      else
        writeLE(d + (long long)i * g.destination.bytes, g.destination.bytes, value);
    }
  }
};

namespace {

void copyBits(uint8_t* d, const uint8_t* s, int count, const PixelConverter& c) {
  const SF& format = c.destinationFormat();
  std::memmove(d, s, size_t((long long)count * format.bitsPerPixel() / 8));
  // For P4 the last pixel of an odd row is copied into its nibble, leaving the other one alone.
  if (format.type() == SF::P4 && (count & 1)) writeNibble(d, count - 1, readNibble(s, count - 1));
}

template <int BYTES>
void copyBytes(uint8_t* d, const uint8_t* s, int count, const PixelConverter&) {
  std::memmove(d, s, size_t(count) * BYTES);
}

template <class T>
T* newOrThrow(T* p) {
  if (!p) lang::throw_OutOfMemoryException();
  return p;
}

}  // namespace

PixelConverter::PixelConverter(const SF& destination, const SF& destinationPaletteFormat,
                               const void* destinationPalette, const SF& source, const SF& sourcePaletteFormat,
                               const void* sourcePalette)
    : m_destination(destination), m_source(source), m_kernel(skip), m_moves(), m_moveCount(-1), m_tableEntries(-1) {
  if (integerPair(destination, source)) prepareMoves();
  if (destination == source) {
    // The bytes as they are, palettes not consulted.
    switch (destination.bitsPerPixel()) {
      case 8:
        m_kernel = copyBytes<1>;
        return;
      case 16:
        m_kernel = copyBytes<2>;
        return;
      case 24:
        m_kernel = copyBytes<3>;
        return;
      case 32:
        m_kernel = copyBytes<4>;
        return;
      default:
        m_kernel = copyBits;
        return;
    }
  }
  if (destination.compressed() || source.compressed()) return;
  if (source.paletted() && !sourcePalette) return;

  if (Kernel shuffle = shuffleKernel(destination.type(), source.type())) {
    m_kernel = shuffle;
    return;
  }

  const bool paletteDestination = destination.paletted() && destinationPalette;
  if (source.floatingPoint() && (destination.type() == SF::A8B8G8R8 || destination.type() == SF::A8R8G8B8)) {
    m_kernel = destination.type() == SF::A8R8G8B8 ? floatKernelFor<true>(source.type())
                                                  : floatKernelFor<false>(source.type());
    return;
  }
  if (m_moveCount >= 0) {
    m_kernel = moveKernel(source.bitsPerPixel() / 8, destination.bitsPerPixel() / 8, m_moveCount);
    return;
  }

  // Palettes into integer formats: the entries become destination pixels, each when the first pixel uses it
  // (a palette may hold fewer entries than its indices could name).
  const int destinationBits = destination.bitsPerPixel();
  if (source.paletted() && !destination.paletted() && !destination.floatingPoint() && destinationBits >= 8 &&
      destinationBits <= 32 && destinationBits % 8 == 0) {
    m_general.reset(newOrThrow(new (std::nothrow) General(destination, source)));
    m_general->sourcePalette.reset(newOrThrow(
        new (std::nothrow) DecodedPalette(sourcePaletteFormat, sourcePalette, source.paletteEntries(), false)));
    m_kernel = lookUpKernel(source.type() == SF::P4, destinationBits / 8);
    m_tableEntries = 0;
    return;
  }

  m_general.reset(newOrThrow(new (std::nothrow) General(destination, source)));
  if (source.paletted())
    m_general->sourcePalette.reset(newOrThrow(
        new (std::nothrow) DecodedPalette(sourcePaletteFormat, sourcePalette, source.paletteEntries(), false)));
  if (paletteDestination)
    m_general->destinationPalette.reset(newOrThrow(new (std::nothrow) DecodedPalette(
        destinationPaletteFormat, destinationPalette, destination.paletteEntries(), true)));
  m_kernel = General::convert;
}

void PixelConverter::prepareMoves() {
  const Layout dst(m_destination), src(m_source);
  m_moves.constant = dst.outside;
  int moves = 0;
  for (int ch = 0; ch < 4; ++ch) {
    if (!dst.mask[ch]) continue;
    if (!src.mask[ch]) {
      m_moves.constant |= dst.mask[ch];
      continue;
    }
    // The 8-bit channel is ((v & sm) >> ss) << (8 - sw), written as (value >> (8 - dw)) << ds; the net
    // shift of the masked bits is (dw - sw + ds) - ss, dropping the bits a narrower channel loses.
    const int net = dst.width[ch] - src.width[ch] + dst.shift[ch] - src.shift[ch];
    const uint32_t right = uint32_t(net < 0 ? -net : 0), left = uint32_t(net > 0 ? net : 0);
    // A channel that moves as an earlier one does joins it, unless the bits of one would land in the
    // destination of the other (where a narrower channel drops its low bits).
    const auto shifted = [&](uint32_t mask) { return uint32_t((uint64_t(mask) >> right) << left); };
    const uint32_t here = shifted(src.mask[ch]);
    int j = 0;
    while (j < moves) {
      const uint32_t there = shifted(m_moves.sourceMask[j]);
      if (m_moves.right[j] == right && m_moves.left[j] == left && (here & m_moves.destinationMask[j] & ~there) == 0 &&
          (there & dst.mask[ch] & ~here) == 0)
        break;
      ++j;
    }
    if (j == moves) {
      ++moves;
      m_moves.right[j] = right;
      m_moves.left[j] = left;
    }
    m_moves.sourceMask[j] |= src.mask[ch];
    m_moves.destinationMask[j] |= dst.mask[ch];
  }
  // Each destination bit comes from one source bit: masking after the shift, with the destination bits
  // that the shifted source bits reach, is masking before it.
  for (int j = 0; j < moves; ++j)
    m_moves.destinationMask[j] &= uint32_t((uint64_t(m_moves.sourceMask[j]) >> m_moves.right[j]) << m_moves.left[j]);
  m_moveCount = moves;
}

PixelConverter::~PixelConverter() {}

bool PixelConverter::convertEtc1(void* destination, int destinationPitch, const void* blocks, int width,
                                 int height) const {
#if GR_VECTOR_24
  if (m_source.type() != SF::A8R8G8B8 || m_moveCount < 0 || m_destination.bitsPerPixel() == 24) return false;
  if (width <= 0 || height <= 0) return true;
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(blocks);
  switch (m_destination.bitsPerPixel()) {
    case 8:
      etc1RowsWith<1>(m_moveCount, d, destinationPitch, s, width, height, *this);
      break;
    case 16:
      etc1RowsWith<2>(m_moveCount, d, destinationPitch, s, width, height, *this);
      break;
    default:
      etc1RowsWith<4>(m_moveCount, d, destinationPitch, s, width, height, *this);
      break;
  }
  return true;
#else
  (void)destination;
  (void)destinationPitch;
  (void)blocks;
  (void)width;
  (void)height;
  return false;
#endif
}

void PixelConverter::prepareTable(const uint8_t* source, int count) const {
  // The largest index of the row, then every entry up to it.
  const bool fourBits = m_source.type() == SF::P4;
  if (m_tableEntries == (fourBits ? 16 : 256)) return;
  unsigned largest = 0;
  if (!fourBits) {
    for (int i = 0; i < count; ++i) largest = source[i] > largest ? source[i] : largest;
  } else {
    for (int i = 0; i < count / 2; ++i) {
      const unsigned high = source[i] >> 4, low = source[i] & 15u;
      largest = high > largest ? high : largest;
      largest = low > largest ? low : largest;
    }
    if (count & 1) largest = (source[count / 2] >> 4) > largest ? (source[count / 2] >> 4) : largest;
  }
  if (m_tableEntries > int(largest)) return;
  for (; m_tableEntries <= int(largest); ++m_tableEntries)
    m_table[m_tableEntries] = m_general->destination.pack(m_general->sourcePalette->entry(m_tableEntries));
  if (m_source.type() == SF::P4) {
    // Every byte of two indices that have entries; the others do not occur.
    const int shift = 8 * m_general->destination.bytes;
    const uint64_t pixel = (uint64_t(1) << shift) - 1;  // a table value holds ones above its bytes
    for (int hi = 0; hi < m_tableEntries; ++hi)
      for (int lo = 0; lo < m_tableEntries; ++lo)
        m_pairs[hi << 4 | lo] = (m_table[hi] & pixel) | (m_table[lo] & pixel) << shift;
  }
}

void PixelConverter::convert(void* destination, const void* source, int count) const {
  if (count <= 0) return;
  if (m_tableEntries >= 0) prepareTable(static_cast<const uint8_t*>(source), count);
  m_kernel(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), count, *this);
}

void PixelConverter::convert(void* destination, int destinationPitch, const void* source, int sourcePitch, int width,
                             int height) const {
  if (width <= 0 || height <= 0) return;
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = s + (long long)y * sourcePitch;
    if (m_tableEntries >= 0) prepareTable(row, width);
    m_kernel(d + (long long)y * destinationPitch, row, width, *this);
  }
}

}  // namespace gr
