#pragma once

#include <string>

namespace player {

/// One screenshot a run takes: the pixels of frame `frame` (counted from 1) to the PNG file `file`.
struct ShotRequest {
  int frame = 0;
  std::string file;
};

/// Writes what the current GL surface holds (the frame being presented) as an RGB PNG file, top row first.
class Screenshot {
 public:
  /// Reads the pixels of the SDL GLES add-on's surface and writes them to path. Answers "" when written, or
  /// why not.
  static std::string write(const std::string& path);
};

}  // namespace player
