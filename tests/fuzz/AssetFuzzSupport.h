// Shared by the asset-file fuzz targets: each input is written to a file in a scratch directory that also
// holds "a.png" (a PNG header of a 16 x 16 image), so that image names in the inputs resolve; images are made
// by a context without a device that records draws instead of rendering.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../toolkit/RecordingContext.h"

namespace assetfuzz {

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/assetfuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_dir = made ? made : "/tmp";
    static const unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                             'I',  'H', 'D', 'R', 0,    0,    0,    16,   0, 0, 0, 16};
    write("a.png", header, sizeof(header));
  }
  ~Scratch() {
    unlink((m_dir + "/a.png").c_str());
    unlink(input().c_str());
    rmdir(m_dir.c_str());
  }

  /// The path every input is written to.
  std::string input() const { return m_dir + "/in.dat"; }
  /// Writes the input; false when the file cannot be written.
  bool writeInput(const uint8_t* data, size_t size) { return write("in.dat", data, size); }

 private:
  std::string m_dir;

  bool write(const char* name, const void* data, size_t size) {
    FILE* f = fopen((m_dir + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
  }
};

/// The scratch directory of this process.
inline Scratch& scratch() {
  static Scratch instance;
  return instance;
}

}  // namespace assetfuzz
