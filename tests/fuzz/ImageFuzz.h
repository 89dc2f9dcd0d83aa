// What the image-reader targets share: read the header of a file of one format, then every surface (up to
// eight), alternately converted into A8B8G8R8 and copied in the file's own format, into buffers of exactly
// the size the surface needs. Refusals are exceptions; anything else the sanitizers report.
#pragma once

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <lang/Exception.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

inline int fuzzImageReader(const uint8_t* data, size_t size, io::FileFormat format) {
  if (size > size_t(INT_MAX)) return 0;
  io::ByteArrayInputStream in(data, int(size));
  // The limits of a small device keep every buffer below a few megabytes.
  img::ImageReader::Limits limits;
  limits.maxSide = 2048;
  limits.maxBytes = 16 << 20;
  try {
    img::ImageReader reader(&in, format, limits);
    const int surfaces = reader.surfaces() < 8 ? reader.surfaces() : 8;
    for (int i = 0; i < surfaces; ++i) {
      const int w = reader.surfaceWidth(), h = reader.surfaceHeight();
      const gr::SurfaceFormat own = reader.format();
      const gr::SurfaceFormat target = (i % 2 == 0) ? gr::SurfaceFormat(gr::SurfaceFormat::A8B8G8R8) : own;
      const int bytes = target.getMemoryUsage(w, h);
      std::vector<uint8_t> pixels(size_t(bytes > 0 ? bytes : 1));
      reader.readSurface(pixels.data(), target.getMemoryUsage(w, 1), w, h, target, nullptr, gr::SurfaceFormat());
    }
  } catch (const lang::Exception&) {
  }
  return 0;
}
