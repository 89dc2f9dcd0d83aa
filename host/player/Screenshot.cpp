/*
 * Reads the pixels of the SDL GLES add-on's current surface with glReadPixels and writes them as
 * an RGB PNG through libpng's simplified API, answering "" on success or a message. It asks for
 * the surface size first, then reads the padded RGBA rows, flips them and drops alpha into a
 * packed buffer that png_image_write_to_file takes as is.
 */
#include <GLES2/gl2.h>
#include <SDL_gles_host.h>
#include <player/Screenshot.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace player {

std::string Screenshot::write(const std::string& path) {
  int width = 0, height = 0;
  SDL_GLES_GetSurfaceSize(&width, &height);
  if (width <= 0 || height <= 0) return "no drawing surface to read";

  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Rows are padded to GL_PACK_ALIGNMENT; width 3 gives 12 bytes, which is rounded up to 16 when
  // the alignment is 8.
  size_t stride = (size_t(width) * 4 + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
  std::vector<unsigned char> rgba(stride * size_t(height));
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (GLenum error = glGetError()) return "reading the pixels failed with GL error " + std::to_string(error);

  // GL's rows run bottom up; the picture's top up. The screen has no alpha.
  std::vector<unsigned char> rgb(size_t(width) * 3 * size_t(height));
  for (int y = 0; y < height; ++y) {
    // Picture row 0 reads GL row height-1, so the PNG's top row comes first.
    const unsigned char* from = &rgba[size_t(height - 1 - y) * stride];
    unsigned char* to = &rgb[size_t(y) * size_t(width) * 3];
    for (int x = 0; x < width; ++x) memcpy(to + x * 3, from + x * 4, 3);
  }

  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng the rows are packed, width*3 bytes each.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    std::string why = image.message;
    // The message is copied before png_image_free releases the image.
    png_image_free(&image);
    return "cannot write " + path + ": " + why;
  }
  return "";
}

}  // namespace player
