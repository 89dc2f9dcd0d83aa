/*
 * Keeps a palette as a malloc'd block of 4-byte A8R8G8B8 entries, and converts entries in and out
 * through SurfaceFormat::copyPixels in the caller's format.
 */
#include <gr/gles2/GLES2_Palette.h>
#include <lang/OutOfMemoryException.h>

#include <cstdlib>

namespace gr {

GLES2_Palette::GLES2_Palette(int entries) : m_data(nullptr), m_entries(entries), m_format(SurfaceFormat::A8R8G8B8) {
  // At least one entry is allocated, so a count of zero or less still yields a non-null block; 8
  // entries take 32 bytes.
  m_data = static_cast<unsigned char*>(std::malloc(size_t(entries > 0 ? entries : 1) * 4));
  if (!m_data) lang::throw_OutOfMemoryException();
}

GLES2_Palette::~GLES2_Palette() { std::free(m_data); }

void GLES2_Palette::setEntries(int first, const void* data, const SurfaceFormat& dataFormat, int count) {
  m_format.copyPixels(m_data + first * 4, SurfaceFormat(), nullptr, dataFormat, data, SurfaceFormat(), nullptr, count);
}

void GLES2_Palette::getEntries(int first, void* data, const SurfaceFormat& dataFormat, int count) {
  // The caller's buffer is offset by its own pixel width: with a 32-bit format, first 3 starts 12
  // bytes in. The table itself is read from entry 0.
  unsigned char* out = static_cast<unsigned char*>(data) + first * dataFormat.bitsPerPixel() / 8;
  dataFormat.copyPixels(out, SurfaceFormat(), nullptr, m_format, m_data, SurfaceFormat(), nullptr, count);
}

}  // namespace gr
