#pragma once

#include <gr/SurfaceFormat.h>

#include <cstdint>
#include <memory>

namespace gr {

/// Converts rows of pixels from one uncompressed format into another with the channel arithmetic of
/// SurfaceFormat::copyPixels, everything that depends only on the two formats and their palettes worked out
/// once when it is made: the shifts and masks that move each channel, a palette turned into destination
/// pixels. The conversions the engine meets when it loads images (between the device's formats, palettes
/// into 32-bit pixels, the reader formats into the device's) run as tight loops the compiler vectorizes;
/// floating-point formats, paletted destinations and other rare pairs take the general per-pixel path.
///
/// Used by SurfaceFormat::copyPixels; callers that convert many rows of one pair keep one converter. The
/// palettes must stay alive and unchanged while the converter is used.
class PixelConverter {
 public:
  /// Prepares the conversion from source (with its palette, for P4 and P8) into destination (with its
  /// palette, for the nearest-entry search of P4 and P8). Compressed formats on either side, and a paletted
  /// source without a palette into another format, convert nothing.
  PixelConverter(const SurfaceFormat& destination, const SurfaceFormat& destinationPaletteFormat,
                 const void* destinationPalette, const SurfaceFormat& source, const SurfaceFormat& sourcePaletteFormat,
                 const void* sourcePalette);
  ~PixelConverter();

  /// Converts count consecutive pixels of one row.
  void convert(void* destination, const void* source, int count) const;
  /// Converts a width x height rectangle, rows pitch bytes apart on each side (a pitch may be negative).
  void convert(void* destination, int destinationPitch, const void* source, int sourcePitch, int width,
               int height) const;

  /// Decodes ETC1 blocks (rows of width / 4 blocks, rounded up) of a width x height picture into the
  /// destination, with what this converter does to A8R8G8B8 pixels, in one pass. False (nothing written)
  /// where it has no such pass: the converter is not made from A8R8G8B8 into an integer format of 8, 16 or
  /// 32 bits, or the build has no vector types; the caller then decodes into A8R8G8B8 and converts.
  bool convertEtc1(void* destination, int destinationPitch, const void* blocks, int width, int height) const;

  /// One row of one of the kernels: destination, source, pixels, and the converter's prepared values.
  using Kernel = void (*)(uint8_t* destination, const uint8_t* source, int count, const PixelConverter& converter);

  /// How the destination channels come from the source value v: (v >> right << left) & destinationMask,
  /// ORed over the moves and onto constant (the bits the destination has and the source does not give, which
  /// read as ones). Channels that shift alike share a move; sourceMask names the source bits of each.
  struct ChannelMoves {
    uint32_t constant;
    uint32_t sourceMask[4];
    uint32_t right[4];
    uint32_t left[4];
    uint32_t destinationMask[4];
  };

  const ChannelMoves& moves() const { return m_moves; }
  int moveCount() const { return m_moveCount; }
  const SurfaceFormat& destinationFormat() const { return m_destination; }
  /// A paletted source's entries as destination pixel values.
  const uint32_t* table() const { return m_table; }
  /// A P4 source's bytes as the two destination pixels of their indices, one after the other.
  const uint64_t* pairs() const { return m_pairs; }

  struct General;

 private:
  SurfaceFormat m_destination;
  SurfaceFormat m_source;
  Kernel m_kernel;
  ChannelMoves m_moves;
  /// Moves in use, -1 unless both formats are integer formats of whole bytes without palettes.
  int m_moveCount;
  /// Entries 0 .. m_tableEntries - 1 of a paletted source as destination pixels; -1 without a table.
  mutable uint32_t m_table[256];
  mutable uint64_t m_pairs[256];
  mutable int m_tableEntries;
  std::unique_ptr<General> m_general;

  void prepareTable(const uint8_t* source, int count) const;
  void prepareMoves();

  PixelConverter(const PixelConverter&) = delete;
  PixelConverter& operator=(const PixelConverter&) = delete;
};

}  // namespace gr
