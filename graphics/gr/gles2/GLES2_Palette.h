#pragma once

#include <gr/Palette.h>
#include <gr/SurfaceFormat.h>

namespace gr {

/// The OpenGL ES 2.0 colour table: entries of 4 bytes in A8R8G8B8, converted from and to the callers'
/// formats. Paletted textures are expanded to A8B8G8R8 when they are made, so GL never sees the table.
class GLES2_Palette : public Palette {
 public:
  /// Storage for that many entries, not initialised. Throws lang::OutOfMemoryException when it cannot be
  /// had.
  explicit GLES2_Palette(int entries);
  ~GLES2_Palette() override;

  void lock(LockType) override {}
  void unlock() override {}
  /// Converts count entries of data (in dataFormat) into entries first, first + 1, ...
  void setEntries(int first, const void* data, const SurfaceFormat& dataFormat, int count) override;
  /// Converts entries 0 .. count - 1 into dataFormat, written to data from its element first on.
  void getEntries(int first, void* data, const SurfaceFormat& dataFormat, int count) override;
  int entries() const override { return m_entries; }

  /// The entries, 4 bytes each.
  void* data() const { return m_data; }
  /// A8R8G8B8.
  SurfaceFormat::SurfaceFormatType format() const { return m_format.type(); }

 private:
  unsigned char* m_data;
  int m_entries;
  SurfaceFormat m_format;

  GLES2_Palette(const GLES2_Palette&) = delete;
  GLES2_Palette& operator=(const GLES2_Palette&) = delete;
};

}  // namespace gr
