#pragma once

// SDL's disk audio driver for the tests: while a DiskAudio exists, every audio device that opens writes what
// its callback produced to the given file (raw samples in the device's format), about twenty times faster
// than real time.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/SharedTestSupport.h"

namespace audiotest {

class DiskAudio {
 public:
  /// Milliseconds the driver waits between two buffers (a tenth of a second of sound each).
  static constexpr const char* WRITE_DELAY_MS = "5";

  explicit DiskAudio(const std::string& file) : m_file(file) {
    remember("SDL_AUDIODRIVER", "disk");
    remember("SDL_DISKAUDIOFILE", file.c_str());
    remember("SDL_DISKAUDIODELAY", WRITE_DELAY_MS);
  }
  ~DiskAudio() {
    for (const Saved& s : m_saved) {
      if (s.present)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
  }
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;

  /// What the last device wrote; complete once that device is closed.
  std::vector<unsigned char> recorded() const { return testsupport::readFile(m_file); }
  /// Bytes the last device has written so far (0 before it wrote any).
  int64_t written() const {
    struct stat info;
    return stat(m_file.c_str(), &info) == 0 ? int64_t(info.st_size) : 0;
  }

 private:
  struct Saved {
    std::string name, value;
    bool present;
  };
  std::string m_file;
  std::vector<Saved> m_saved;

  void remember(const char* name, const char* value) {
    const char* old = getenv(name);
    m_saved.push_back({name, old ? old : "", old != nullptr});
    setenv(name, value, 1);
  }
};

}  // namespace audiotest
