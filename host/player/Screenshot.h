#pragma once

#include <string>

namespace player {

/// Writes what the current GL surface holds (the frame being presented) as an RGB PNG file, top row first.
class Screenshot {
 public:
  /// Reads the pixels of the SDL GLES add-on's surface and writes them to path. Answers "" when written, or
  /// why not.
  static std::string write(const std::string& path);
};

}  // namespace player
