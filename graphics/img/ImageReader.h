#pragma once

#include <gr/SurfaceFormat.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Array.h>
#include <lang/Huffman16.h>
#include <lang/Object.h>

namespace img {

/// Decodes BMP, TGA, PNG, NTX and PVR (version 2) images from a stream into surfaces of any requested
/// surface format.
///
/// Constructing the reader (or reset) reads the file's header; the caller then asks for the size, format,
/// palette and mip-level count and pulls the surfaces one after another with readSurface(). BMP, TGA and NTX
/// pixels are read row by row from the stream while readSurface() runs; PNG and PVR files are decoded whole
/// while the header is read. The reader does not own the stream: the caller keeps it alive until the last
/// readSurface().
///
/// Every refusal is an exception: a malformed or unsupported file throws io::IOException from the
/// constructor or reset(), a stream that ends early throws io::IOException "Failed to read {0} bytes from {1}"
/// from whichever read hits the end, and a request the file cannot serve throws gr::GraphicsException.
/// Images without pixels (a side of 0) and images beyond the reader's limits are refused when the header is
/// read, before anything of their size is allocated.
class ImageReader : public lang::Object {
 public:
  /// The largest images a reader takes.
  struct Limits {
    /// Longest side in pixels; a texture loader gives the device's largest texture size.
    int maxSide;
    /// Bytes of the pixels, counted in the file's own format or as 32-bit pixels, whichever takes more, over
    /// every surface and mip level.
    long long maxBytes;
    /// 65535 pixels a side and 256 MB.
    Limits() : maxSide(65535), maxBytes(256ll << 20) {}
  };

  /// Pixels of one decoded surface (PNG and PVR).
  struct Surface {
    lang::Array<unsigned char> data;
    int width = 0;
    int height = 0;
  };

  /// Bytes of the palette area: up to 256 entries of up to 4 bytes.
  static constexpr int PALETTE_BYTES = 1024;

  /// An empty reader: no stream, one mip level, no surfaces.
  ImageReader();
  /// Reads the header of an image of the given format from the stream (see reset()).
  ImageReader(io::InputStream* in, io::FileFormat fileFormat, const Limits& limits = Limits());
  ~ImageReader() override;

  /// Starts over on another stream and reads the header of that file format. Formats other than BMP, TGA,
  /// PNG, NTX and PVR throw io::IOException "Unsupported image file format while reading {0}". An image
  /// with a side of 0 throws "Image {0} has no pixels ({1}x{2})", one beyond the limits "Image {0} is too
  /// large: {1}x{2}, maximum supported size: {3}x{3}" or "Image {0} is too large: {1}x{2} takes {3} bytes,
  /// more than the {4} allowed".
  void reset(io::InputStream* in, io::FileFormat fileFormat, const Limits& limits = Limits());

  /// Width of the next surface to be read.
  int surfaceWidth() const { return m_width; }
  /// Height of the next surface to be read.
  int surfaceHeight() const { return m_height; }
  /// Format of the stored pixels.
  const gr::SurfaceFormat& format() const { return m_format; }
  /// The palette entries (PALETTE_BYTES bytes, packed in paletteFormat()); zeros when the file has none.
  const void* paletteData() const { return m_paletteData; }
  /// Format of the palette entries; UNKNOWN without a palette.
  const gr::SurfaceFormat& paletteFormat() const { return m_paletteFormat; }
  /// Mip levels per surface, 1 unless the file gives more.
  int mipLevels() const { return m_mipLevels; }
  /// Number of surfaces in the file (surfaces of a PVR file count each mip level).
  int surfaces() const { return m_surfaces; }
  /// Index of the next surface readSurface() delivers.
  int surfaceIndex() const { return m_surfaceIndex; }
  /// True for a PVR cube map.
  bool cubeMap() const { return m_cubeMap; }

  /// Writes the next surface into dst in dstFormat, rows dstPitch bytes apart, top row first; then moves on
  /// to the next surface. width and height are the destination's size: pixels outside it are not written.
  /// Compressed surfaces into their own format are copied whole and need a destination of at least the
  /// surface's size; ETC1 into another format is decoded, PVRTC into another format writes nothing. Throws
  /// gr::GraphicsException when no surface is left or the destination is too small for a compressed surface,
  /// io::IOException when the stream fails.
  void readSurface(void* dst, int dstPitch, int width, int height, const gr::SurfaceFormat& dstFormat,
                   const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat);

  /// Little-endian 16-bit value at a byte offset of the buffer.
  static int getUInt16LE(const void* buffer, int offset);
  /// Little-endian 32-bit value at a byte offset of the buffer.
  static unsigned int getUInt32LE(const void* buffer, int offset);
  /// Reads exactly n bytes or throws io::IOException "Failed to read {0} bytes from {1}".
  static void readFully(io::InputStream* in, void* buffer, int n);
  /// Reads count palette entries of entryBytes (at most 4) bytes each and stores each as 4 bytes: file
  /// bytes 0, 1, 2, 3 go to positions 2, 1, 0, 3 (blue-green-red in the file becomes red-green-blue), missing
  /// bytes are 0.
  static void readColorMap(io::InputStream* in, int entryBytes, int count, void* out);

 private:
  io::InputStream* m_stream;
  int m_width;
  int m_height;
  int m_bitsPerPixel;
  int m_rowPitch;
  int m_mipLevels;
  int m_surfaces;
  int m_surfaceIndex;
  unsigned char m_paletteData[PALETTE_BYTES];
  gr::SurfaceFormat m_format;
  gr::SurfaceFormat m_paletteFormat;
  io::FileFormat m_fileFormat;
  Limits m_limits;
  bool m_bottomUp;
  bool m_runLength;
  bool m_cubeMap;
  bool m_ntxFlag;
  lang::Array<Surface> m_decoded;
  io::ByteArrayInputStream m_bytes;
  lang::Huffman16 m_huffman;
  /// One stored row, and scratch room for rows and dropped run-length pixels.
  lang::Array<unsigned char> m_rowBuffer;
  lang::Array<unsigned char> m_scratch;

  /// Refuses a width x height image of no pixels or beyond the limits; bytes is the memory of all its
  /// surfaces in the file's format.
  void checkSize(int width, int height, long long bytes) const;
  void readBmpHeader();
  void readTgaHeader();
  void readPngHeader();
  void readNtxHeader();
  void readPvrHeader();
  void skipFully(int n);
  void readRow(unsigned char* row);
  void readRunLengthRow(unsigned char* row);
  void readRows(unsigned char* dst, int dstPitch, int width, int height, const gr::SurfaceFormat& dstFormat,
                const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat);
  bool readNtxShortcut(unsigned char* dst, int dstPitch, int width, int height, const gr::SurfaceFormat& dstFormat,
                       const gr::SurfaceFormat& dstPaletteFormat);
  void copyDecoded(unsigned char* dst, int dstPitch, int width, int height, const gr::SurfaceFormat& dstFormat,
                   const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat);

  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
};

}  // namespace img
