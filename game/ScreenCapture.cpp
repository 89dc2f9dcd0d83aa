/*
 * Captures the frame drawn so far as a PNG file in the save directory. writeToSaveDirectory calls
 * readPixels, which flushes the GLES2 batch, reads the surface as RGBA and turns it into top-down
 * RGB rows; encodePng then turns those bytes into a PNG in memory, which an app-data stream writes
 * under the name. Each step reports failure as an empty vector with the reason in why, and the
 * public method logs either the success or that reason.
 */
#include <GLES2/gl2.h>
#include <ScreenCapture.h>
#include <framework/Log.h>
#include <gr/Context.h>
#include <gr/gles2/GLES2_Context.h>
#include <io/AppDataOutputStream.h>
#include <lang/Throwable.h>
#include <png.h>

#include <cstring>
#include <string>

std::vector<unsigned char> ScreenCapture::readPixels(gr::Context* context, int* width, int* height, lang::String* why) {
  std::vector<unsigned char> rgb;
  if (context->platform() != gr::Context::PLATFORM_GLES2) {
    *why = "this context cannot be read back";
    return rgb;
  }
  // The frame's last sprites and shapes may still wait in the batch.
  static_cast<gr::GLES2_Context*>(context)->getBatcher()->flush();
  const int w = context->nativeWidth();
  const int h = context->nativeHeight();
  if (w <= 0 || h <= 0) {
    *why = "the surface is empty";
    return rgb;
  }
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Each row is padded to GL_PACK_ALIGNMENT: for w = 3 and an alignment of 8, 12 bytes round up to
  // 16. Without this padding, every row after the first would be read at the wrong offset.
  const size_t stride = (size_t(w) * 4 + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
  std::vector<unsigned char> rgba(stride * size_t(h));
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (GLenum error = glGetError()) {
    *why = lang::String("reading the pixels failed with GL error ") + lang::String(std::to_string(error).c_str());
    return rgb;
  }
  // GL's rows run bottom up, the picture's top down; the screen has no alpha.
  rgb.resize(size_t(w) * 3 * size_t(h));
  for (int y = 0; y < h; ++y) {
    // Output row y takes GL row h - 1 - y; for h = 480, row 0 comes from row 479.
    const unsigned char* from = &rgba[size_t(h - 1 - y) * stride];
    unsigned char* to = &rgb[size_t(y) * size_t(w) * 3];
    // Copies the first three bytes of each four-byte pixel, so alpha is dropped.
    for (int x = 0; x < w; ++x) memcpy(to + x * 3, from + x * 4, 3);
  }
  *width = w;
  *height = h;
  return rgb;
}

std::vector<unsigned char> ScreenCapture::encodePng(const std::vector<unsigned char>& rgb, int width, int height,
                                                    lang::String* why) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::vector<unsigned char> png;
  // The first call measures, the second writes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
      // The second call sets size to the length actually written, so the buffer is trimmed to it.
      png.resize(size);
      return png;
    }
  }
  *why = image.message;
  // why already holds the message that libpng left in image; freeing releases libpng's state after
  // the failed write.
  png_image_free(&image);
  png.clear();
  return png;
}

bool ScreenCapture::writeToSaveDirectory(gr::Context* context, const lang::String& name) {
  lang::String why;
  int width = 0, height = 0;
  std::vector<unsigned char> png;
  // An empty name is refused before anything is read from GL.
  if (name.length() == 0) {
    why = "no file name";
  } else {
    const std::vector<unsigned char> rgb = readPixels(context, &width, &height, &why);
    if (!rgb.empty()) png = encodePng(rgb, width, height, &why);
  }
  // An empty png means that why already holds the reason.
  if (!png.empty()) {
    try {
      io::AppDataOutputStream out(name);
      out.write(png.data(), int(png.size()));
      framework::Log::printf("INFO: Screen captured to %s (%dx%d)\n", name.c_str(), width, height);
      return true;
    } catch (const lang::Throwable& e) {
      why = e.getMessage().format();
    }
  }
  framework::Log::printf("ERROR: Screen capture \"%s\" failed: %s\n", name.c_str(), why.c_str());
  return false;
}
