#pragma once

// The scripts' screen capture (captureScreen): the frame drawn so far, written as a PNG file into the save
// directory.

#include <lang/String.h>

#include <vector>

namespace gr {
class Context;
}

/// Reads the pixels of the frame being drawn and writes them as a PNG file. Used on the host's thread, between
/// the frame's drawing and its present.
class ScreenCapture {
 public:
  /// Draws what the context still holds in its 2D batch, reads the whole surface and writes it as an RGB PNG
  /// (top row first) under name in the save directory (io::AppDataOutputStream: a name that would leave the
  /// directory is refused). Answers whether the file was written; a failure is logged with the file name and
  /// the reason, and the game goes on.
  static bool writeToSaveDirectory(gr::Context* context, const lang::String& name);

  /// The RGB bytes of the context's surface, width * height * 3, top row first; empty (and *why set) when the
  /// context cannot be read back (only the OpenGL ES 2.0 context can).
  static std::vector<unsigned char> readPixels(gr::Context* context, int* width, int* height, lang::String* why);
  /// The PNG file of RGB bytes, top row first; empty (and *why set) when libpng refuses.
  static std::vector<unsigned char> encodePng(const std::vector<unsigned char>& rgb, int width, int height,
                                              lang::String* why);
};
