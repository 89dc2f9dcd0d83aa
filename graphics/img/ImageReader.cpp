/*
 * ImageReader reads BMP, TGA, PNG, NTX and PVR images from an InputStream and hands out their
 * surfaces converted into a format the caller chooses. reset picks a header reader by file format;
 * each one fills in the size, bits per pixel, row pitch, surface format and palette, and checks
 * the size against the Limits through checkSize. BMP, TGA and NTX pixels stay in the stream, and
 * readSurface pulls them row by row through readRows. PNG and PVR are decoded whole into m_decoded
 * during reset, and copyDecoded hands out one stored surface per call. m_surfaceIndex counts the
 * surfaces handed out, and readSurface throws once none are left.
 */
#include <gr/GraphicsException.h>
#include <gr/PixelConverter.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace img {

namespace {

using gr::SurfaceFormat;

// Wraps the message in an IOException and throws it; being noreturn lets callers treat a failed
// check as the end of the path.
[[noreturn]] void fail(const lang::Format& message) { lang::throwError(io::IOException(message)); }

// ---------------------------------------------------------------------------------------------------------------
// libpng glue. libpng leaves a failing call by longjmp, which must not cross a C++ frame that owns objects with
// destructors; so every libpng call that can fail runs inside one of the small functions below, which own
// nothing, set the jump target first and answer false when libpng gave up. The stream's own exceptions are
// caught in the read callback and turned into a libpng error too, so nothing unwinds through libpng's C frames.

struct PngContext {
  // Stream that pngRead pulls bytes from; readPngHeader points it at m_stream.
  io::InputStream* in;
  // Filled by pngError with snprintf, so longer libpng messages are cut to 255 characters plus the
  // terminator.
  char message[256];  // libpng's last error text
  int shortRead;      // bytes the stream could not deliver; 0 when the stream did not end early
  bool streamFailed;  // the stream threw; its exception is in `streamError`
  lang::Exception streamError;
};

// Logs the message, keeps a copy in the context, then jumps back to the setjmp of whichever png
// wrapper is running; it never returns to libpng.
void pngError(png_structp png, png_const_charp message) {
  lang::Debug::printf("ERROR: PNG: %s\n", message);
  // The error pointer is the PngContext passed to png_create_read_struct.
  PngContext* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->message, sizeof(ctx->message), "%s", message);
  // The value 1 makes setjmp return nonzero, so the wrapper answers false.
  png_longjmp(png, 1);
}

// Warnings are only logged; decoding goes on.
void pngWarning(png_structp, png_const_charp message) { lang::Debug::printf("WARN:  PNG: %s\n", message); }

// Reads what libpng asks for. A short read is an error (libpng would otherwise decode whatever the buffer
// held), and so is an exception of the stream.
void pngRead(png_structp png, png_bytep data, png_size_t length) {
  // The io pointer is the same PngContext, set by png_set_read_fn.
  PngContext* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    int done = 0;
    // The stream reads in ints, so the request is clamped; a length above INT_MAX then counts as
    // short through the second test below.
    const int want = length > size_t(INT_MAX) ? INT_MAX : int(length);
    while (done < want) {
      const int n = ctx->in->read(data + done, want - done);
      // Zero or a negative count ends the loop rather than retrying a stream that has nothing
      // more.
      if (n <= 0) break;
      done += n;
    }
    // Example: libpng asks for 8192 bytes, the stream gives 5000 and then 0, so done stays 5000
    // below 8192 and the read fails.
    if (done < want || size_t(want) != length) {
      ctx->shortRead = want;
      failed = true;
    }
  } catch (const lang::Exception& e) {
    // The exception cannot pass through libpng's C frames, so it is stored here and rethrown by
    // readPngHeader after the wrapper has returned.
    ctx->streamError = e;
    ctx->streamFailed = true;
    failed = true;
  }
  // Called only after the try block has been left, so the jump made by pngError crosses no C++
  // handler.
  if (failed) png_error(png, "Read error");
}

// What pngReadInfo reports about the image after the transforms are set.
struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  int colorType;
  // Points into libpng's info structure, so it is only valid while the PngStructs owning that
  // structure live; readPngHeader copies it out first.
  png_colorp palette;
  int paletteEntries;
  png_bytep transAlpha;
  int transEntries;
  // Bytes of one transformed row, checked against m_rowPitch before any row is read.
  png_size_t rowBytes;
  // Taken from the first IHDR query, before the interlace handling is switched on.
  int interlace;
};

// Reads the chunks up to the image data and sets up the transforms: 8 bits per channel, palette and grey
// images below 8 bits expanded, transparency of grey and RGB images as an alpha channel. An 8-bit palette
// image stays indexed; its tRNS alpha values go into the palette.
// Before the first chunk: libpng skips, without keeping them, every chunk the reader does not use (text,
// colour profiles, unknown chunks), and allocates no chunk larger than chunkLimit bytes, so that a chunk
// length the file cannot hold costs no memory.
bool pngReadInfo(png_structp png, png_infop info, PngHeader* h, png_alloc_size_t chunkLimit) {
  // A libpng error anywhere below lands here and the function answers false; it owns nothing with
  // a destructor, so the jump skips no cleanup.
  if (setjmp(png_jmpbuf(png))) return false;
  // Each name is four letters and a nul, the last one closed by the literal's own nul, so sizeof /
  // 5 counts the names: 18 names take 90 bytes.
  static const png_byte IGNORED[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0"
                                    "sRGB\0sTER\0tEXt\0tIME\0zTXt";
  // The empty list sets the default handling: chunks libpng does not know are dropped.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IGNORED, int(sizeof IGNORED / 5));
  png_set_chunk_malloc_max(png, chunkLimit);
  // readPngHeader has already consumed the 8 signature bytes, so libpng must not expect them
  // again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  int interlace = 0;
  // The first query gives the stored depth and colour type, which decide the transforms set below.
  png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &interlace, nullptr, nullptr);
  h->interlace = interlace;
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // For a palette image below 8 bits libpng's expand turns it into RGB, with alpha from tRNS, so
  // only an 8-bit palette image reaches the palette case later.
  if (h->bitDepth < 8) png_set_expand(png);
  if (h->bitDepth == 16) png_set_strip_16(png);
  // An 8-bit palette image keeps its indices; its tRNS alpha is read below and placed in the
  // palette instead.
  if (trns && h->colorType != PNG_COLOR_TYPE_PALETTE) png_set_tRNS_to_alpha(png);
  // Lets png_read_rows and png_read_image deliver complete rows whatever the interlace; the pass
  // count it returns is not needed.
  png_set_interlace_handling(png);
  // Applies the transforms to the info, so the second IHDR query and the row size describe the
  // output rows rather than the file.
  png_read_update_info(png, info);
  png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &interlace, nullptr, nullptr);
  h->rowBytes = png_get_rowbytes(png, info);
  // Cleared first, so an image without a palette reports none.
  h->palette = nullptr;
  h->paletteEntries = 0;
  h->transAlpha = nullptr;
  h->transEntries = 0;
  if (h->colorType == PNG_COLOR_TYPE_PALETTE) {
    png_get_PLTE(png, info, &h->palette, &h->paletteEntries);
    // tRNS gives one alpha per index and may hold fewer entries than the palette.
    if (trns) png_get_tRNS(png, info, &h->transAlpha, &h->transEntries, nullptr);
  }
  return true;
}

// Same pattern as pngReadInfo: false means pngError jumped out of png_read_image.
bool pngReadImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Reads count rows into the given pointers; no display rows are used.
bool pngReadRows(png_structp png, png_bytepp rows, png_uint_32 count) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_rows(png, rows, nullptr, count);
  return true;
}

// Sets the size of a to needed bytes, keeping its content; the storage grows by doubling, never beyond limit.
void growTo(lang::Array<unsigned char>& a, int needed, int limit) {
  if (needed > a.capacity()) {
    // Example with capacity 1000 and limit 10000: needed 1500 gets 2000; once the capacity is
    // above half the limit, the next growth goes straight to the limit. Callers pass needed no
    // larger than limit.
    const int capacity = std::min(limit, std::max(needed, a.capacity() > limit / 2 ? limit : 2 * a.capacity()));
    lang::Array<unsigned char> bigger;
    // Sized to the full capacity to obtain the storage, then set back to the old size after the
    // copy so only the old content counts.
    bigger.resize(capacity);
    if (a.size() > 0) std::memcpy(bigger.data(), a.data(), size_t(a.size()));
    bigger.resize(a.size());
    a = std::move(bigger);
  }
  a.resize(needed);
}

// Destroys the libpng structures however the decoding ends.
struct PngStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngStructs() {
    // The info structure is passed only when it was created.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

ImageReader::ImageReader()
    : m_stream(nullptr),
      m_width(0),
      m_height(0),
      m_bitsPerPixel(0),
      m_rowPitch(0),
      m_mipLevels(1),
      m_surfaces(0),
      m_surfaceIndex(0),
      m_fileFormat(io::FILEFORMAT_UNKNOWN),
      m_bottomUp(false),
      m_runLength(false),
      m_cubeMap(false),
      m_ntxFlag(false) {
  // Palette starts zeroed so formats without a palette see no stale entries.
  std::memset(m_paletteData, 0, sizeof(m_paletteData));
}

// Parses the header at once, so construction throws for a bad or unsupported file.
ImageReader::ImageReader(io::InputStream* in, io::FileFormat fileFormat, const Limits& limits) : ImageReader() {
  reset(in, fileFormat, limits);
}

// The reader releases nothing itself; the stream is not owned.
ImageReader::~ImageReader() {}

// Puts every field back to its starting value before parsing, so one reader can be reused for
// another image; the header readers fill the fields in from there.
void ImageReader::reset(io::InputStream* in, io::FileFormat fileFormat, const Limits& limits) {
  m_stream = in;
  m_fileFormat = fileFormat;
  m_limits = limits;
  m_width = m_height = m_bitsPerPixel = m_rowPitch = 0;
  m_mipLevels = 1;
  m_surfaces = m_surfaceIndex = 0;
  m_bottomUp = m_runLength = m_cubeMap = m_ntxFlag = false;
  m_format = SurfaceFormat();
  m_paletteFormat = SurfaceFormat();
  std::memset(m_paletteData, 0, sizeof(m_paletteData));
  // Drops surfaces decoded for a previous PNG or PVR image.
  m_decoded.clear();
  switch (fileFormat) {
    case io::FILEFORMAT_BMP:
      readBmpHeader();
      break;
    case io::FILEFORMAT_TGA:
      readTgaHeader();
      break;
    case io::FILEFORMAT_PNG:
      readPngHeader();
      break;
    case io::FILEFORMAT_NTX:
      readNtxHeader();
      break;
    case io::FILEFORMAT_PVR:
      readPvrHeader();
      break;
    default:
      // An unsupported format throws before anything is read.
      fail(lang::Format("Unsupported image file format while reading {0}", in->toString()));
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers

int ImageReader::getUInt16LE(const void* buffer, int offset) {
  // Little-endian: bytes 0x34, 0x12 give 0x1234.
  const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
  return p[0] | p[1] << 8;
}

unsigned int ImageReader::getUInt32LE(const void* buffer, int offset) {
  const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
  // Each byte is made unsigned before shifting so a top byte of 0x80 or more does not shift into
  // an int's sign bit.
  return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

// read may deliver fewer bytes than asked, so it loops until n bytes have arrived.
void ImageReader::readFully(io::InputStream* in, void* buffer, int n) {
  int done = 0;
  while (done < n) {
    const int got = in->read(static_cast<char*>(buffer) + done, n - done);
    // Zero or a negative count means the stream ended early, which is an error.
    if (got <= 0) fail(lang::Format("Failed to read {0} bytes from {1}", n, in->toString()));
    done += got;
  }
}

// Widens count entries of entryBytes bytes each into 4-byte slots at out; file byte k goes to slot
// byte position[k], so the first three bytes land in reverse order and a fourth stays in place.
void ImageReader::readColorMap(io::InputStream* in, int entryBytes, int count, void* out) {
  // These bounds keep entryBytes times count within the 1024-byte buffer below and out within 256
  // slots of 4 bytes.
  if (entryBytes < 0 || entryBytes > 4 || count < 0 || count > 256)
    fail(lang::Format("Invalid color map in {0}", in->toString()));
  unsigned char file[256 * 4];
  readFully(in, file, entryBytes * count);
  static const int position[4] = {2, 1, 0, 3};
  unsigned char* dst = static_cast<unsigned char*>(out);
  for (int i = 0; i < count; ++i) {
    unsigned char* entry = dst + 4 * i;
    // Slot bytes the entry does not supply stay zero, such as byte 3 for 3-byte entries.
    std::memset(entry, 0, 4);
    for (int k = 0; k < entryBytes; ++k) entry[position[k]] = file[i * entryBytes + k];
  }
}

// Like readFully, but skips bytes; a skip of zero counts as the stream ending early.
void ImageReader::skipFully(int n) {
  int done = 0;
  while (done < n) {
    const int got = m_stream->skip(n - done);
    if (got <= 0) fail(lang::Format("Failed to read {0} bytes from {1}", n, m_stream->toString()));
    done += got;
  }
}

// Rejects empty images, sides above maxSide, and sizes above maxBytes or INT_MAX; throws instead
// of returning a result.
void ImageReader::checkSize(int width, int height, long long bytes) const {
  const lang::String name = m_stream->toString();
  if (width <= 0 || height <= 0) fail(lang::Format("Image {0} has no pixels ({1}x{2})", name, width, height));
  if (width > m_limits.maxSide || height > m_limits.maxSide)
    fail(lang::Format("Image {0} is too large: {1}x{2}, maximum supported size: {3}x{3}", name, width, height,
                      m_limits.maxSide));
  // Whatever the limit, sizes stay within an int, which the surfaces are measured in.
  const long long allowed = std::min<long long>(m_limits.maxBytes, INT_MAX);
  // The larger of the file's own byte count and four bytes a pixel, so the limit also covers a
  // later conversion to 32-bit pixels: a 1000 x 1000 8-bit image counts as 4000000 bytes.
  const long long taken = std::max(bytes, (long long)width * height * 4);
  if (taken > allowed)
    fail(lang::Format("Image {0} is too large: {1}x{2} takes {3} bytes, more than the {4} allowed", name, width,
                      height, lang::String(std::to_string(taken).c_str()),
                      lang::String(std::to_string(allowed).c_str())));
}

// ---------------------------------------------------------------------------------------------------------------
// BMP

void ImageReader::readBmpHeader() {
  const lang::String name = m_stream->toString();
  // Room for the 14-byte file header and an info header of up to 64 bytes.
  unsigned char h[14 + 64];
  // The file header plus the 4-byte size of the info header that follows it.
  readFully(m_stream, h, 18);
  if (getUInt16LE(h, 0) != 0x4D42) fail(lang::Format("BMP {0} header corrupted, id invalid", name));
  // Offset of the pixel data from the start of the file, used below to skip any gap.
  const unsigned int dataOffset = getUInt32LE(h, 10);
  const unsigned int infoSize = getUInt32LE(h, 14);
  // The range also keeps the next read inside h: 18 + 64 - 4 = 78 bytes.
  if (infoSize < 12 || infoSize > 64) fail(lang::Format("BMP {0} header corrupted, header wrong size", name));
  readFully(m_stream, h + 18, int(infoSize) - 4);

  int paletteCount = 0;
  int paletteEntryBytes = 0;
  // A 12-byte info header has 16-bit sizes and only 8 or 24 bits a pixel; an 8-bit one always
  // carries 256 entries of 3 bytes.
  if (infoSize == 12) {
    m_width = getUInt16LE(h, 18);
    m_height = getUInt16LE(h, 20);
    m_bitsPerPixel = getUInt16LE(h, 24);
    if (m_bitsPerPixel == 8) {
      paletteCount = 256;
      paletteEntryBytes = 3;
    } else if (m_bitsPerPixel != 24) {
      fail(lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", name, m_bitsPerPixel));
    }
  } else if (infoSize == 40 || infoSize == 64) {
    // The size fields are 32 bits wide but images are at most 65535 pixels a side; a negative height (rows
    // stored top-down) is not supported either.
    const unsigned int width = getUInt32LE(h, 18);
    const unsigned int height = getUInt32LE(h, 22);
    if (width > 0xFFFF || height > 0xFFFF)
      fail(lang::Format("BMP {0} header corrupted, invalid size ({1} x {2})", name, int(width), int(height)));
    m_width = int(width);
    m_height = int(height);
    const int planes = getUInt16LE(h, 26);
    m_bitsPerPixel = getUInt16LE(h, 28);
    const unsigned int compression = getUInt32LE(h, 30);
    const unsigned int colorsUsed = getUInt32LE(h, 46);
    const int bpp = m_bitsPerPixel;
    if (bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      fail(lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", name, bpp));
    if (planes != 1) fail(lang::Format("BMP {0} header corrupted, invalid planes ({1})", name, planes));
    if (compression != 0) fail(lang::Format("BMP {0} header corrupted, invalid compression ({1})", name, compression));
    if (bpp == 4 || bpp == 8) {
      // Zero colours used means the full table: 4 bits give 16 entries, 8 bits give 256, each of 4
      // bytes.
      const unsigned int count = colorsUsed != 0 ? colorsUsed : 1u << bpp;
      if (count > 256) fail(lang::Format("BMP {0} header corrupted, invalid no of used colors ({1})", name, count));
      paletteCount = int(count);
      paletteEntryBytes = 4;
    }
  } else {
    fail(lang::Format("BMP {0} header corrupted, invalid compression ({1})", name, 0));
  }

  // BMP rows are padded to 4 bytes: a 3-pixel 24-bit row is (72 + 31) / 32 * 4 = 12 bytes, 9 of
  // pixels and 3 of padding. The int product stays small since sides are at most 65535 and depths
  // at most 32.
  checkSize(m_width, m_height, (long long)(m_width * m_bitsPerPixel + 31) / 32 * 4 * m_height);
  readColorMap(m_stream, paletteEntryBytes, paletteCount, m_paletteData);
  // Bytes between the palette's end and the pixels; zero or negative skips nothing. Example:
  // offset 1078, info 40, 256 entries of 4 give 1078 - 14 - 40 - 1024 = 0.
  const long long gap = (long long)dataOffset - 14 - infoSize - paletteCount * paletteEntryBytes;
  if (gap > 0) skipFully(int(std::min<long long>(gap, INT_MAX)));

  m_rowPitch = (m_width * m_bitsPerPixel + 31) / 32 * 4;
  // BMP rows are taken as stored last row first; readRows flips them into place.
  m_bottomUp = true;
  switch (m_bitsPerPixel) {
    case 4:
      m_format = SurfaceFormat::P4;
      m_paletteFormat = SurfaceFormat::X8B8G8R8;
      break;
    case 8:
      m_format = SurfaceFormat::P8;
      m_paletteFormat = SurfaceFormat::X8B8G8R8;
      break;
    case 16:
      m_format = SurfaceFormat::R5G5B5;
      break;
    case 24:
      m_format = SurfaceFormat::R8G8B8;
      break;
    default:
      // Only 32 bits a pixel reaches here after the checks above.
      m_format = SurfaceFormat::X8R8G8B8;
      break;
  }
  // A BMP image holds one surface.
  m_surfaces = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// TGA

void ImageReader::readTgaHeader() {
  const lang::String name = m_stream->toString();
  unsigned char h[18];
  readFully(m_stream, h, 18);
  const int idLength = h[0];
  const int colorMapType = h[1];
  const int imageType = h[2];
  const int firstIndex = getUInt16LE(h, 3);
  const int colorMapLength = getUInt16LE(h, 5);
  const int entryBits = h[7];
  m_width = getUInt16LE(h, 12);
  m_height = getUInt16LE(h, 14);
  m_bitsPerPixel = h[16];
  // Only bits 0x20 and below of the descriptor are accepted; bit 0x20 sets the row order below.
  const int descriptor = h[17];

  if (colorMapType > 1 || (descriptor & 0xC0) != 0 || m_bitsPerPixel % 8 != 0)
    fail(lang::Format("Invalid bits per pixel in {0}", name));
  // Image types above 8 are read as run-length coded (see m_runLength below).
  if (imageType > 8 && m_bitsPerPixel < 8) fail(lang::Format("RLE Targa ({0}) not supported with 4-bit images", name));
  // Only these depths have a surface format.
  if (m_bitsPerPixel != 8 && m_bitsPerPixel != 16 && m_bitsPerPixel != 24 && m_bitsPerPixel != 32)
    fail(lang::Format("Invalid bits per pixel in {0}", name));
  // Byte estimate of the pixels, used by checkSize against the limits.
  checkSize(m_width, m_height, (long long)m_width * m_height * (m_bitsPerPixel / 8));
  // The image ID field follows the 18-byte header and is not used.
  skipFully(idLength);

  if (colorMapLength > 0) {
    // Only maps that start at index 0 with at most 256 entries, so each index names its slot in
    // m_paletteData directly.
    if (colorMapLength > 256 || firstIndex != 0) fail(lang::Format("Invalid color map length in {0}", name));
    if (entryBits > 32) fail(lang::Format("Invalid color map entry size ({1} bits) in {0}", name, entryBits));
    if (entryBits == 15 || entryBits == 16) {
      // X1R5G5B5 entries, widened to 8 bits a channel as the surface conversions do.
      unsigned char file[256 * 2];
      readFully(m_stream, file, colorMapLength * 2);
      for (int i = 0; i < colorMapLength; ++i) {
        const int v = getUInt16LE(file, 2 * i);
        // Each 5-bit field moves into the top of a byte: 0x7FFF gives 31 << 3 = 248 in bytes 0 to
        // 2 and 0 in byte 3.
        m_paletteData[4 * i + 0] = static_cast<unsigned char>((v >> 10 & 31) << 3);
        m_paletteData[4 * i + 1] = static_cast<unsigned char>((v >> 5 & 31) << 3);
        m_paletteData[4 * i + 2] = static_cast<unsigned char>((v & 31) << 3);
        m_paletteData[4 * i + 3] = 0;
      }
    } else {
      // Other widths round up to whole bytes: 24 bits read 3 bytes, 32 bits read 4.
      readColorMap(m_stream, (entryBits + 7) / 8, colorMapLength, m_paletteData);
    }
  } else if (colorMapType == 1) {
    fail(lang::Format("Invalid color map type in {0}", name));
  }

  m_runLength = imageType > 8;
  // Bit 0x20 clear means the last row comes first in the file.
  m_bottomUp = (descriptor & 0x20) == 0;
  // TGA rows carry no padding.
  m_rowPitch = m_width * ((m_bitsPerPixel + 7) / 8);
  // Types 3 and 11 are grey, the latter run-length coded.
  const bool grey = imageType == 3 || imageType == 11;
  switch (m_bitsPerPixel) {
    case 8:
      if (grey) {
        m_format = SurfaceFormat::L8;
      } else {
        m_format = SurfaceFormat::P8;
        m_paletteFormat = SurfaceFormat::X8B8G8R8;
      }
      break;
    case 16:
      m_format = grey ? SurfaceFormat::A8L8 : SurfaceFormat::R5G5B5;
      break;
    case 24:
      m_format = SurfaceFormat::R8G8B8;
      break;
    default:
      m_format = SurfaceFormat::A8R8G8B8;
      break;
  }
  m_surfaces = 1;
}

// Decodes one row of packets: the top bit of a packet byte marks a repeated pixel, the low 7 bits
// hold count minus one, so 1 to 128 pixels. Example: 0x83 repeats the next pixel 4 times; 0x02
// copies the next 3 pixels.
void ImageReader::readRunLengthRow(unsigned char* row) {
  const int bpp = (m_bitsPerPixel + 7) / 8;
  unsigned char pixel[4];
  int x = 0;
  while (x < m_width) {
    unsigned char packet;
    readFully(m_stream, &packet, 1);
    const int count = (packet & 0x7F) + 1;
    // Pixels a packet would place past the row end are dropped: nothing carries into the next row.
    const int inRow = std::min(count, m_width - x);
    if (packet & 0x80) {
      readFully(m_stream, pixel, bpp);
      for (int i = 0; i < inRow; ++i, ++x) std::memcpy(row + x * bpp, pixel, bpp);
    } else {
      readFully(m_stream, row + x * bpp, inRow * bpp);
      x += inRow;
      // Pixels of a literal packet beyond the row end are read and dropped: packets never carry over.
      if (count > inRow) {
        // Enough for the largest literal packet: 128 pixels of 4 bytes.
        m_scratch.resize(128 * 4);
        readFully(m_stream, m_scratch.data(), (count - inRow) * bpp);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// PNG

void ImageReader::readPngHeader() {
  const lang::String name = m_stream->toString();
  unsigned char signature[8];
  // The signature is checked here; pngReadInfo tells libpng it has already been read.
  readFully(m_stream, signature, 8);
  if (png_sig_cmp(signature, 0, 8) != 0)
    fail(lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", name));

  // Declared before s, so it outlives the libpng structures that point to it.
  PngContext ctx;
  ctx.in = m_stream;
  ctx.message[0] = 0;
  ctx.shortRead = 0;
  ctx.streamFailed = false;
  PngStructs s;
  // ctx becomes the error pointer that pngError reads.
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError, pngWarning);
  if (!s.png) fail(lang::Format("png_create_read_struct failed while loading \"{0}\"", name));
  s.info = png_create_info_struct(s.png);
  if (!s.info) fail(lang::Format("png_create_info_struct failed while loading \"{0}\"", name));
  // pngRead becomes the source of every byte libpng reads, with ctx as its io pointer.
  png_set_read_fn(s.png, &ctx, pngRead);

  // Reports why libpng gave up.
  auto failPng = [&]() {
    // Checked in this order, so a stream exception or an early end is reported rather than
    // libpng's generic text; every branch throws.
    if (ctx.streamFailed) lang::throwError(ctx.streamError);
    if (ctx.shortRead > 0) fail(lang::Format("Failed to read {0} bytes from {1}", ctx.shortRead, name));
    fail(lang::Format("PNG error while loading \"{0}\": {1}", name, ctx.message));
  };

  // No chunk is larger than what is left of the file; 8 MB where the stream does not know.
  const int left = m_stream->available();
  // Example: 1000 bytes left give a limit of 1001; an unknown or large remainder gives 8 MB.
  const png_alloc_size_t chunkLimit = left >= 0 && left < (8 << 20) ? png_alloc_size_t(left) + 1 : png_alloc_size_t(8 << 20);
  PngHeader h;
  if (!pngReadInfo(s.png, s.info, &h, chunkLimit)) failPng();

  switch (h.colorType) {
    case PNG_COLOR_TYPE_GRAY:
      m_format = SurfaceFormat::L8;
      break;
    case PNG_COLOR_TYPE_RGB:
      m_format = SurfaceFormat::B8G8R8;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      m_format = SurfaceFormat::P8;
      m_paletteFormat = SurfaceFormat::A8R8G8B8;
      // All bytes start at 0xFF, so entries and alpha not given by the file are opaque with 0xFF
      // colour bytes.
      std::memset(m_paletteData, 0xFF, sizeof(m_paletteData));
      for (int i = 0; i < h.paletteEntries && i < 256; ++i) {
        // Palette bytes are stored blue, green, red, with alpha in byte 3.
        m_paletteData[4 * i + 0] = h.palette[i].blue;
        m_paletteData[4 * i + 1] = h.palette[i].green;
        m_paletteData[4 * i + 2] = h.palette[i].red;
      }
      for (int i = 0; i < h.transEntries && i < 256; ++i) m_paletteData[4 * i + 3] = h.transAlpha[i];
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      m_format = SurfaceFormat::A8L8;
      break;
    default:
      // RGB with alpha after the transforms.
      m_format = SurfaceFormat::A8B8G8R8;
      break;
  }
  m_bitsPerPixel = m_format.bitsPerPixel();
  // Sizes beyond an int are rejected before the casts below.
  if (h.width > png_uint_32(INT_MAX) || h.height > png_uint_32(INT_MAX))
    fail(lang::Format("PNG {0} too large ({1} x {2})", name, double(h.width), double(h.height)));
  m_width = int(h.width);
  m_height = int(h.height);
  checkSize(m_width, m_height, (long long)m_format.getMemoryUsage(m_width, 1) * m_height);
  m_rowPitch = m_format.getMemoryUsage(m_width, 1);
  // libpng's transformed row must match the chosen format's row exactly, or rows would overlap or
  // leave gaps: a 100-pixel RGB row is 300 bytes on both sides.
  if (h.bitDepth != 8 || h.rowBytes != png_size_t(m_rowPitch))
    fail(lang::Format("PNG error while loading \"{0}\": {1}", name, "unsupported pixel layout"));
  const int bytes = m_rowPitch * m_height;  // within the limits, so within an int

  m_decoded.resize(1);
  Surface& surface = m_decoded[0];
  surface.width = m_width;
  surface.height = m_height;
  if (h.interlace == PNG_INTERLACE_NONE) {
    // Rows are stored as they arrive: a file that declares a large image and ends early never gets the
    // whole size allocated.
    const int blockRows = 16;
    // Pointers for one block of rows, refilled for each block.
    png_bytep rows[blockRows];
    for (int y = 0; y < m_height; y += blockRows) {
      const int n = std::min(blockRows, m_height - y);
      // Example with pitch 300: the first block needs 4800 bytes, the second 9600, the third 14400
      // and gets 19200; growth never passes the full image size.
      growTo(surface.data, (y + n) * m_rowPitch, bytes);
      // Recomputed after every growTo, since growing may move the storage.
      for (int k = 0; k < n; ++k) rows[k] = surface.data.data() + (long long)(y + k) * m_rowPitch;
      if (!pngReadRows(s.png, rows, png_uint_32(n))) failPng();
    }
  } else {
    // Interlaced passes revisit every row: the image is needed whole from the start.
    surface.data.resize(bytes);
    // One pointer per row into the full buffer.
    lang::Array<png_bytep> rows(m_height);
    for (int y = 0; y < m_height; ++y) rows[y] = surface.data.data() + (long long)y * m_rowPitch;
    if (!pngReadImage(s.png, rows.data())) failPng();
  }
  // A PNG image holds one surface.
  m_surfaces = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// NTX

void ImageReader::readNtxHeader() {
  const lang::String name = m_stream->toString();
  // Six 16-bit fields follow: version, width, height, format, palette entries and flags.
  unsigned char h[14];
  readFully(m_stream, h, 14);
  const int version = getUInt16LE(h, 0);
  if (version < 259 || version > 260)
    fail(lang::Format("NTX file {0} has incorrect version ({1}, expected to be from {2} to {3}", name, version, 259,
                      260));
  m_width = getUInt16LE(h, 2);
  m_height = getUInt16LE(h, 4);
  const int formatValue = getUInt16LE(h, 6);
  const int paletteEntries = getUInt16LE(h, 8);
  const int flags = getUInt16LE(h, 10);
  // Bit 0 is kept in m_ntxFlag; bit 1, below, marks a compressed body.
  m_ntxFlag = (flags & 1) != 0;

  // The stored format must be one whose pixels (or palette entries) are whole bytes and carry colour: depth
  // formats have none, and indices need palette entries.
  SurfaceFormat stored;
  // Values outside SurfaceFormat's range from just above UNKNOWN to D24S8 leave stored
  // default-constructed.
  if (formatValue > SurfaceFormat::UNKNOWN && formatValue <= SurfaceFormat::D24S8)
    stored = SurfaceFormat(static_cast<SurfaceFormat::SurfaceFormatType>(formatValue));
  const int bits = stored.bitsPerPixel();
  const bool wholeBytes = !stored.compressed() && bits > 0 && bits % 8 == 0;
  bool colour = stored.floatingPoint();
  for (int channel = 0; channel < 4; ++channel) colour = colour || stored.getChannelMask(channel) != 0;
  // A palette entry must fit in 32 bits.
  const bool validEntry = paletteEntries == 0 || bits <= 32;
  if (!wholeBytes || !colour || !validEntry)
    fail(lang::Format("NTX file {0} has an unsupported surface format ({1})", name, formatValue));
  // Example: 256 entries of a 32-bit format take 1024 bytes.
  const int paletteBytes = paletteEntries * (bits / 8);
  if (paletteBytes > PALETTE_BYTES)
    fail(lang::Format("NTX file {0} has a palette of {1} bytes, more than {2}", name, paletteBytes, PALETTE_BYTES));
  // With a palette, each pixel is a 1-byte index.
  const int pixelBytes = paletteEntries > 0 ? 1 : bits / 8;
  checkSize(m_width, m_height, (long long)m_width * m_height * pixelBytes);

  if (flags & 2) {
    // A Huffman16 stream of count 16-bit units fills the rest of the file; it takes the file's place.
    unsigned char countBytes[4];
    readFully(m_stream, countBytes, 4);
    // Number of 16-bit units the compressed stream decodes to.
    const unsigned int count = getUInt32LE(countBytes, 0);
    lang::Array<unsigned char> packed;
    const int known = m_stream->available();  // a hint only: the stream may not know, or hold more
    int size = 0;
    // One byte more than the hint, so reading exactly the promised bytes leaves room and the loop
    // ends on the next read instead of doubling the buffer.
    packed.resize(known > 0 && known < INT_MAX ? known + 1 : 4096);
    for (;;) {
      const int got = m_stream->read(packed.data() + size, packed.size() - size);
      if (got <= 0) break;
      size += got;
      // The buffer doubles when full, never past INT_MAX.
      if (size == packed.size()) packed.resize(size > INT_MAX / 2 ? INT_MAX : size * 2);
      if (size == INT_MAX) break;
    }
    // Every symbol takes at least one coded bit.
    if ((unsigned long long)count > 8ull * (unsigned long long)size || count > unsigned(INT_MAX / 2))
      fail(lang::Format("NTX file {0} corrupted, compressed data too short", name));
    lang::Array<unsigned short> units(static_cast<int>(count));
    const int decoded = m_huffman.decompress(packed.data(), size, units.data(), int(count));
    // Anything but exactly count units counts as corrupt data.
    if (decoded != int(count)) fail(lang::Format("NTX file {0} corrupted, compressed data invalid", name));
    // The buffer is reused for the decoded units, each as two bytes, low byte first.
    packed.resize(int(count) * 2);
    for (int i = 0; i < int(count); ++i) {
      packed[2 * i] = static_cast<unsigned char>(units[i]);
      packed[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    m_bytes.reset(packed.data(), int(count) * 2);
    // From here on, palette and pixel reads come from m_bytes rather than the file.
    m_stream = &m_bytes;
  }

  // With a palette, the stored format describes the palette entries and the pixels become 8-bit
  // indices.
  if (paletteEntries > 0) {
    readFully(m_stream, m_paletteData, paletteBytes);
    m_paletteFormat = stored;
    m_format = SurfaceFormat::P8;
  } else {
    m_format = stored;
  }
  m_bitsPerPixel = m_format.bitsPerPixel();
  // NTX rows carry no padding.
  m_rowPitch = m_width * (m_bitsPerPixel / 8);
  m_surfaces = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// PVR version 2

void ImageReader::readPvrHeader() {
  const lang::String name = m_stream->toString();
  // The first 4 bytes give the header size, which must be 52.
  unsigned char h[52];
  readFully(m_stream, h, 4);
  const unsigned int headerSize = getUInt32LE(h, 0);
  if (headerSize != 52)
    fail(lang::Format("PVR texture {0} has an unsupported header size ({1})", name, double(headerSize)));
  readFully(m_stream, h + 4, 48);
  const unsigned int height = getUInt32LE(h, 4);
  const unsigned int width = getUInt32LE(h, 8);
  const unsigned int mipMaps = getUInt32LE(h, 12);
  const unsigned int flags = getUInt32LE(h, 16);
  m_bitsPerPixel = int(getUInt32LE(h, 24));
  const unsigned int surfaceCount = getUInt32LE(h, 48);

  // Bit 0x8000 picks the PVRTC variant with alpha; the low byte of the flags selects the pixel
  // type.
  const bool alpha = (flags & 0x8000) != 0;
  const int pixelType = int(flags & 0xFF);
  switch (pixelType) {
    case 0x10:
      m_format = SurfaceFormat::R4G4B4A4;
      break;
    case 0x11:
      m_format = SurfaceFormat::R5G5B5A1;
      break;
    case 0x12:
      m_format = SurfaceFormat::A8B8G8R8;
      break;
    case 0x13:
      m_format = SurfaceFormat::R5G6B5;
      break;
    case 0x15:
      m_format = SurfaceFormat::B8G8R8;
      break;
    case 0x16:
      m_format = SurfaceFormat::L8;
      break;
    case 0x17:
      m_format = SurfaceFormat::A8L8;
      break;
    case 0x18:
      m_format = alpha ? SurfaceFormat::RGBA_PVRTC_GL_2BPP : SurfaceFormat::RGB_PVRTC_GL_2BPP;
      break;
    case 0x19:
      m_format = alpha ? SurfaceFormat::RGBA_PVRTC_GL_4BPP : SurfaceFormat::RGB_PVRTC_GL_4BPP;
      break;
    case 0x1A:
      m_format = SurfaceFormat::A8R8G8B8;
      break;
    case 0x36:
      m_format = SurfaceFormat::ETC1_RGB_4BPP;
      break;
    default:
      // Unknown pixel types throw a GraphicsException rather than an IOException.
      lang::throwError(gr::GraphicsException(
          lang::Format("Unsupported surface format {0} while reading PVR texture: {1}", pixelType, name)));
  }
  m_cubeMap = (flags & 0x1000) != 0;

  // Sizes beyond 65535 pixels or 32 mip levels, and more surfaces than an int counts, are not textures. Each
  // factor is bounded before it is multiplied: the sides and the levels first, then the surface count.
  const unsigned long long levels = (unsigned long long)mipMaps + 1;
  // Level 0 counts at least 16 pixels a side: 1024 x 1024 at 32 bits is 4 MiB. With 32 levels, at
  // most 67108863 surfaces keep levels * surfaceCount within an int.
  const bool valid =
      width <= 0xFFFF && height <= 0xFFFF && levels <= 32 && surfaceCount <= INT_MAX / levels &&
      (unsigned long long)std::max(width, 16u) * std::max(height, 16u) * m_format.bitsPerPixel() / 8 <= INT_MAX;
  if (!valid)
    fail(lang::Format("PVR texture {0} has an invalid size ({1} x {2}, {3} mip levels, {4} surfaces)", name,
                      double(width), double(height), double(levels), double(surfaceCount)));
  m_mipLevels = int(levels);
  m_surfaces = int(levels * surfaceCount);
  m_width = int(width);
  m_height = int(height);

  // Surface-major: every mip level of the first surface, then those of the next.
  const int left = m_stream->available();
  long long needed = 0;
  long long needed32 = 0;
  // Bytes of one surface's mip chain, in its format and as 32-bit pixels: 8 x 8 with 4 levels
  // gives 256 + 64 + 16 + 4 = 340 bytes at 32 bits.
  for (int j = 0; j < m_mipLevels; ++j) {
    // Each level halves the sides, never below 1.
    const int w = std::max(m_width >> j, 1);
    const int h = std::max(m_height >> j, 1);
    needed += m_format.getMemoryUsage(w, h);
    needed32 += (long long)w * h * 4;
  }
  // One surface is checked first: within the limits (which keep it within an int), its bytes times fewer
  // surfaces than an int counts stay within 64 bits.
  const long long surfaceBytes = std::max(needed, needed32);
  if (surfaceCount > 0) checkSize(m_width, m_height, surfaceBytes);
  // With zero surfaces the product is 0, so checkSize still applies its four-bytes-a-pixel
  // estimate.
  checkSize(m_width, m_height, surfaceBytes * surfaceCount);
  // When the stream knows what remains, a file too short for every surface fails before any
  // surface is allocated.
  if (left >= 0 && needed * surfaceCount > left)
    fail(lang::Format("Failed to read {0} bytes from {1}", double(needed * surfaceCount), name));
  for (int i = 0; i < m_surfaces; ++i) {
    // The mip level of surface i: with 3 levels, i = 0 to 5 gives levels 0, 1, 2, 0, 1, 2.
    const int j = i % m_mipLevels;
    Surface s;
    s.width = std::max(m_width >> j, 1);
    s.height = std::max(m_height >> j, 1);
    const int bytes = m_format.getMemoryUsage(s.width, s.height);
    // ETC1 decoding addresses whole 4 x 4 blocks of 8 bytes; room for them keeps it inside the surface.
    int room = bytes;
    if (m_format.type() == SurfaceFormat::ETC1_RGB_4BPP)
      room = std::max(bytes, (s.width + 3) / 4 * ((s.height + 3) / 4) * 8);
    // Zero-filled, so the block room beyond the file's bytes holds zeros.
    s.data.resize(room, 0);
    readFully(m_stream, s.data.data(), bytes);
    m_decoded.add(s);
  }
  if (m_surfaces > 0) {
    // The size reported is the first surface's; copyDecoded moves it on to each next surface.
    m_width = m_decoded[0].width;
    m_height = m_decoded[0].height;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Surfaces

void ImageReader::readSurface(void* dst, int dstPitch, int width, int height, const SurfaceFormat& dstFormat,
                              const void* dstPalette, const SurfaceFormat& dstPaletteFormat) {
  // Throws once every surface has been handed out.
  if (m_surfaceIndex >= m_surfaces) {
    // A default-constructed reader has no stream.
    const lang::String name = m_stream ? m_stream->toString() : lang::String("ImageReader");
    lang::throwError(gr::GraphicsException(lang::Format("No surface left to read in {0}", name)));
  }
  unsigned char* out = static_cast<unsigned char*>(dst);
  // Negative sizes become empty ones.
  width = std::max(width, 0);
  height = std::max(height, 0);
  // PNG and PVR hand out stored surfaces and copyDecoded advances the index; the other formats
  // read pixels from the stream, so their surfaces must be read in file order.
  if (m_fileFormat == io::FILEFORMAT_PNG || m_fileFormat == io::FILEFORMAT_PVR) {
    copyDecoded(out, dstPitch, width, height, dstFormat, dstPalette, dstPaletteFormat);
  } else {
    readRows(out, dstPitch, width, height, dstFormat, dstPalette, dstPaletteFormat);
    ++m_surfaceIndex;
  }
}

// Fills row with one row in file layout, m_rowPitch bytes.
void ImageReader::readRow(unsigned char* row) {
  if (m_runLength)
    readRunLengthRow(row);
  else
    readFully(m_stream, row, m_rowPitch);
}

// Answers true when it has written the whole NTX image itself; false means it read nothing and
// readRows converts row by row.
bool ImageReader::readNtxShortcut(unsigned char* dst, int dstPitch, int width, int height,
                                  const SurfaceFormat& dstFormat, const SurfaceFormat& dstPaletteFormat) {
  const int bytesPerPixel = m_bitsPerPixel / 8;
  // Already in the wanted format: one read.
  if (dstFormat == m_format && dstPaletteFormat.type() == SurfaceFormat::UNKNOWN &&
      dstPitch == m_width * bytesPerPixel && width == m_width && height >= m_height) {
    readFully(m_stream, dst, m_height * m_rowPitch);
    return true;
  }
  // Indices into the palette's own format: look each up, 16 rows at a time.
  const int entryBytes = m_paletteFormat.bitsPerPixel() / 8;
  // Indices can expand straight into the palette's own format when the destination is tightly
  // packed in that format.
  if (m_format.type() == SurfaceFormat::P8 && dstFormat == m_paletteFormat && dstPitch == m_width * entryBytes &&
      width == m_width && height >= m_height) {
    const int blockRows = 16;
    // Indices for 16 rows; at least one byte even for a zero-width image.
    m_scratch.resize(std::max(m_rowPitch * blockRows, 1));
    for (int y = 0; y < m_height; y += blockRows) {
      const int rows = std::min(blockRows, m_height - y);
      readFully(m_stream, m_scratch.data(), rows * m_rowPitch);
      unsigned char* d = dst + (long long)y * dstPitch;
      const unsigned char* index = m_scratch.data();
      // Each index copies its palette entry: index 5 with 4-byte entries copies bytes 20 to 23.
      // The destination is packed, so d runs on across row ends.
      for (int i = 0; i < rows * m_width; ++i, d += entryBytes)
        std::memcpy(d, m_paletteData + index[i] * entryBytes, entryBytes);
    }
    return true;
  }
  return false;
}

void ImageReader::readRows(unsigned char* dst, int dstPitch, int width, int height, const SurfaceFormat& dstFormat,
                           const void* dstPalette, const SurfaceFormat& dstPaletteFormat) {
  if (m_fileFormat == io::FILEFORMAT_NTX && readNtxShortcut(dst, dstPitch, width, height, dstFormat, dstPaletteFormat))
    return;
  // Destination columns past the image width are left untouched.
  const int pixels = std::min(width, m_width);
  // Reused across rows and calls; at least one byte even for an empty row.
  m_rowBuffer.resize(std::max(2 * m_rowPitch, 1));
  // One converter for every row: palettes and channel moves are worked out once.
  const gr::PixelConverter converter(dstFormat, dstPaletteFormat, dstPalette, m_format, m_paletteFormat,
                                     m_paletteData);
  // Every row is read even when not copied, so the stream stays in step with the file.
  for (int row = 0; row < m_height; ++row) {
    readRow(m_rowBuffer.data());
    // With 4 rows stored last first, file row 0 goes to y = 3.
    const int y = m_bottomUp ? m_height - 1 - row : row;
    // Rows below the destination's height are read and dropped.
    if (y >= height || pixels <= 0) continue;
    unsigned char* d = dst + (long long)y * dstPitch;
    // Byte count rounds partial bytes up: 5 pixels at 4 bits copy (20 + 7) / 8 = 3 bytes.
    if (dstFormat == m_format)
      std::memcpy(d, m_rowBuffer.data(), (pixels * m_bitsPerPixel + 7) / 8);
    else
      converter.convert(d, m_rowBuffer.data(), pixels);
  }
}

void ImageReader::copyDecoded(unsigned char* dst, int dstPitch, int width, int height, const SurfaceFormat& dstFormat,
                              const void* dstPalette, const SurfaceFormat& dstPaletteFormat) {
  // The next surface not yet handed out.
  const Surface& s = m_decoded[m_surfaceIndex];
  // Compressed bytes go out as they are only into their own format: a small surface still fills a whole block
  // area, more than an uncompressed destination of its size may hold.
  const bool wholeCopy = m_format.compressed() && dstFormat == m_format;
  // A compressed surface cannot be cut to a smaller destination, so that case throws.
  if (m_format.compressed() && (width < s.width || height < s.height)) {
    lang::throwError(
        gr::GraphicsException(lang::Format("Destination of {0} x {1} too small for the {2} x {3} surface of {4}", width,
                                           height, s.width, s.height, m_stream->toString())));
  }
  if (wholeCopy) {
    // The whole block data goes out at once, ignoring dstPitch.
    std::memcpy(dst, s.data.data(), m_format.getMemoryUsage(s.width, s.height));
  } else {
    // Source rows are unpadded, s.width pixels each; only the area both sides share is converted.
    dstFormat.copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, m_format, s.data.data(),
                         s.width * m_format.bitsPerPixel() / 8, m_paletteFormat, m_paletteData,
                         std::min(width, s.width), std::min(height, s.height));
  }
  ++m_surfaceIndex;
  // Reports the next surface's size, so a caller can size its destination before the next
  // readSurface.
  if (m_surfaceIndex < m_surfaces) {
    m_width = m_decoded[m_surfaceIndex].width;
    m_height = m_decoded[m_surfaceIndex].height;
  }
}

}  // namespace img
