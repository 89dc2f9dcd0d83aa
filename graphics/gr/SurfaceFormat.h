#pragma once

// Pixel formats of textures, images, palettes and the back buffer, with the software conversion between
// them: every image the engine loads is converted into its texture's format here, palettes are filled and
// read through it, and DXT1/3/5 and ETC1 blocks are decompressed by it when the device cannot take them.

namespace gr {

/// Names a pixel format and carries what the engine needs to know about it: bits per pixel, channel masks,
/// alpha, palette size, memory use and name. A pixel of 16, 24 or 32 bits is that many bits read as a
/// little-endian integer; the masks describe that value, and the name lists the channels from the high
/// bits down (A8R8G8B8 is 0xAARRGGBB, in memory B, G, R, A).
class SurfaceFormat {
 public:
  enum SurfaceFormatType {
    UNKNOWN,
    R8G8B8,
    B8G8R8,
    A8R8G8B8,
    X8R8G8B8,
    X8B8G8R8,
    A8B8G8R8,
    R5G6B5,
    R5G5B5,
    R6G6B6,
    P4,
    P8,
    L8,
    A8L8,
    A1R5G5B5,
    X4R4G4B4,
    A4R4G4B4,
    A4B4G4R4,
    R4G4B4A4,
    A1B5G5R5,
    R5G5B5A1,
    R3G3B2,
    R3G2B3,
    A8,
    A8R3G3B2,
    A8R3G2B3,
    DXT1,
    DXT3,
    DXT5,
    RGB_PVRTC_GL_2BPP,
    RGBA_PVRTC_GL_2BPP,
    RGB_PVRTC_GL_4BPP,
    RGBA_PVRTC_GL_4BPP,
    ETC1_RGB_4BPP,
    R16F,
    G16R16F,
    A16B16G16R16F,
    R32F,
    G32R32F,
    A32B32G32R32F,
    D32,
    D24,
    D16,
    D24S8,
    /// Number of formats; not a format.
    SURFACE_FORMAT_COUNT
  };

  /// UNKNOWN.
  SurfaceFormat() : m_type(UNKNOWN) {}
  SurfaceFormat(SurfaceFormatType type) : m_type(type) {}
  /// The format of that exact (case-sensitive) name. Throws GraphicsException "Unknown surface format: {0}"
  /// for "UNKNOWN" and for names of no format.
  explicit SurfaceFormat(const char* name);
  /// The format whose row of bits and masks equals the arguments, the last one in table order when several
  /// do (so (32, 0, 0, 0, 0) is D24S8); UNKNOWN when none does.
  SurfaceFormat(int bits, unsigned redMask, unsigned greenMask, unsigned blueMask, unsigned alphaMask);

  SurfaceFormatType type() const { return m_type; }
  bool operator==(const SurfaceFormat& o) const { return m_type == o.m_type; }
  bool operator!=(const SurfaceFormat& o) const { return m_type != o.m_type; }

  /// Bits of one pixel (4 for P4 and the 4-bit compressed formats, 0 for DXT and UNKNOWN).
  int bitsPerPixel() const;
  /// A nonzero alpha mask, or one of DXT1, DXT3, DXT5 and the two RGBA PVRTC formats.
  bool hasAlpha() const;
  /// The mask of channel 0 red, 1 green, 2 blue or 3 alpha in the pixel value; 0 for compressed formats
  /// and for other channel numbers.
  unsigned getChannelMask(int channel) const;
  /// Number of set bits of that mask.
  int getChannelBitCount(int channel) const;
  /// 256 for P8, 16 for P4, else 0.
  int paletteEntries() const;
  /// The format's name; "" for a value outside the table.
  const char* toString() const;
  /// True for DXT1 to ETC1_RGB_4BPP.
  bool compressed() const { return m_type >= DXT1 && m_type <= ETC1_RGB_4BPP; }
  /// True for R16F to A32B32G32R32F.
  bool floatingPoint() const { return m_type >= R16F && m_type <= A32B32G32R32F; }
  /// True for P4 and P8.
  bool paletted() const { return m_type == P4 || m_type == P8; }

  /// Bytes of a width x height surface in this format. DXT1 takes 8 and DXT3 and DXT5 16 bytes per 4 x 4
  /// block (partial blocks counted whole); the PVRTC formats have their minimum sizes (16 x 8 for 2 bits,
  /// 8 x 8 for 4 bits), ETC1 4 x 4; every other format width x height x bits / 8, truncated. Sizes beyond
  /// the int range give the largest int.
  int getMemoryUsage(int width, int height) const;

  /// Converts count consecutive pixels of one row from sourceFormat into this format. Paletted sources are
  /// read through sourcePalette (entries in sourcePaletteFormat); a paletted source without a palette
  /// converts nothing. Paletted destinations with a palette get the index of the nearest entry. Compressed
  /// formats on either side convert nothing.
  void copyPixels(void* destination, const SurfaceFormat& destinationPaletteFormat, const void* destinationPalette,
                  const SurfaceFormat& sourceFormat, const void* source, const SurfaceFormat& sourcePaletteFormat,
                  const void* sourcePalette, int count) const;

  /// Converts a width x height rectangle row by row, rows pitch bytes apart on each side. The one form that
  /// reads compressed sources: DXT1, DXT3, DXT5 (pitch = bytes of one row of blocks) and ETC1 (pitch not
  /// used) are decoded; PVRTC sources leave the destination unwritten.
  void copyPixels(void* destination, int destinationPitch, const SurfaceFormat& destinationPaletteFormat,
                  const void* destinationPalette, const SurfaceFormat& sourceFormat, const void* source,
                  int sourcePitch, const SurfaceFormat& sourcePaletteFormat, const void* sourcePalette, int width,
                  int height) const;

  /// Reads pixel (x, y) of data in this format into out[0..3] = red, green, blue, alpha in 0..1 (each the
  /// 8-bit channel divided by 255). pitch is the byte distance of pixel rows (of block rows for DXT).
  /// Compressed PVRTC data and paletted data without a palette give (0, 0, 0, 0).
  void getPixel(int x, int y, const void* data, int pitch, const SurfaceFormat& paletteFormat, const void* palette,
                float* out) const;

 private:
  SurfaceFormatType m_type;
};

}  // namespace gr
