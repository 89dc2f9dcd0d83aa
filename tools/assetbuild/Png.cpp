/*
 * Reads PNG files into RGBA Pictures and encodes Pictures back into PNG bytes through libpng.
 * readPng and encodePng create the libpng structures and pass pointers to their locals into decode
 * or encode, the only functions that call setjmp. On a libpng error, onError stores the message in
 * the caller's string and long-jumps back, so decode or encode returns false. The caller destroys
 * the structures before throwing BuildError, and File closes the input on every path.
 */
#include "Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "SourceFile.h"

namespace assetbuild {

void Picture::paste(const Picture& other, int x, int y) {
  // An empty picture has no pixels, so at() is never reached for it.
  if (other.width <= 0) return;
  for (int row = 0; row < other.height; ++row) memcpy(at(x, y + row), other.at(0, row), size_t(other.width) * 4);
}

namespace {

// Closes the wrapped FILE when it goes out of scope, including while an exception unwinds.
struct File {
  FILE* f;
  explicit File(FILE* file) : f(file) {}
  ~File() {
    if (f) fclose(f);
  }
};

// libpng reports errors through a long jump; its message is kept for the exception thrown afterwards.
void onError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

FILE* openForReading(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) throw BuildError(path + ": cannot open: " + strerror(errno));
  unsigned char signature[8];
  // The eight signature bytes are consumed here; decode tells libpng so with png_set_sig_bytes.
  if (fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    fclose(f);
    throw BuildError(path + ": not a PNG image");
  }
  return f;
}

}  // namespace

namespace {

// The libpng steps of a read. Everything that changes after setjmp lives behind the pointers, in memory the long
// jump leaves intact; false with the message in error when libpng fails.
bool decode(png_structp png, png_infop info, FILE* file, Picture* picture, std::vector<png_bytep>* rows,
            bool* tooLarge) {
  // setjmp returns nonzero when onError long-jumps back, so this is the failure exit for every
  // libpng call below.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  // Oversized images set tooLarge, so readPng reports them with their own message instead of the
  // libpng error text.
  if (w > 8192 || h > 8192) {
    *tooLarge = true;
    return false;
  }
  // These transforms turn palette, grey, low-bit and 16-bit images into 8-bit RGBA. Transparency
  // becomes alpha, and opaque alpha is appended when none exists, so every row is width × 4 bytes,
  // matching Picture.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // With interlace handling on, png_read_image merges all passes into the rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *picture = Picture(int(w), int(h));
  rows->resize(h);
  // The row pointers point into the picture's own buffer, so libpng decodes straight into it. The
  // picture is assigned first so these addresses stay valid.
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = picture->at(0, int(y));
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

// libpng's write callback. It appends each block to the vector passed as the io pointer in encode.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool encode(png_structp png, png_infop info, std::vector<uint8_t>* out, const Picture* picture,
            std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendBytes, flushNothing);
  png_set_IHDR(png, info, png_uint_32(picture->width), png_uint_32(picture->height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  rows->resize(size_t(picture->height));
  // png_set_rows takes non-const pointers. With the identity transform, the rows are only read.
  for (int y = 0; y < picture->height; ++y) (*rows)[size_t(y)] = const_cast<png_bytep>(picture->at(0, y));
  png_set_rows(png, info, rows->data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

Picture readPng(const std::string& path) {
  File file(openForReading(path));
  std::string error;
  // The error pointer is the local string where onError leaves the message.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw BuildError(path + ": out of memory");
  }
  Picture picture;
  std::vector<png_bytep> rows;
  bool tooLarge = false;
  const bool ok = decode(png, info, file.f, &picture, &rows, &tooLarge);
  // The structures are freed before either throw, so no exit path leaks them.
  png_destroy_read_struct(&png, &info, nullptr);
  if (tooLarge) throw BuildError(path + ": images larger than 8192 pixels a side are not supported");
  if (!ok) throw BuildError(path + ": damaged PNG: " + error);
  return picture;
}

std::vector<uint8_t> encodePng(const Picture& picture) {
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw BuildError("out of memory while encoding a PNG");
  }
  std::vector<uint8_t> bytes;
  std::vector<png_bytep> rows;
  const bool ok = encode(png, info, &bytes, &picture, &rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw BuildError("cannot encode a PNG: " + error);
  return bytes;
}

}  // namespace assetbuild
