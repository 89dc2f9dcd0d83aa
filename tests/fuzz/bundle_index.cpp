// The resource pack index ("bundleIndex.idx"): parsed from a file, then the first listed names opened as
// slices. The names are joined to a scratch directory that holds one pack file, "p.pak" of 100 bytes.

#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Scratch {
  std::string directory;
  std::string index;
  int fd = -1;

  Scratch() {
    char pattern[] = "/tmp/fuzz-bundle-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    directory = pattern;
    FILE* pack = fopen((directory + "/p.pak").c_str(), "wb");
    if (!pack) abort();
    for (int i = 0; i < 100; ++i) fputc('a' + i % 26, pack);
    fclose(pack);
    // The index lives in memory; the stream opens it by its /proc name like any file.
    fd = memfd_create("bundleIndex.idx", 0);
    if (fd < 0) abort();
    index = "/proc/self/fd/" + std::to_string(fd);
  }
  ~Scratch() {
    unlink((directory + "/p.pak").c_str());
    rmdir(directory.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (ftruncate(scratch.fd, 0) != 0 || pwrite(scratch.fd, data, size, 0) != ssize_t(size)) return 0;
  lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
  try {
    bundle->parseIndex(scratch.index.c_str(), scratch.directory.c_str());
  } catch (const lang::Throwable&) {
  }
  io::FileInputStream::sm_fileBundle = bundle;
  int opened = 0;
  for (io::FileBundle::Iterator it = bundle->begin(); it != bundle->end() && opened < 8; ++it, ++opened) {
    try {
      io::FileInputStream in(it.key());
      char buffer[128];
      in.read(buffer, in.available() < 128 ? in.available() : 128);
      in.seek(-1, io::InputStream::SEEKMODE_END);
    } catch (const lang::Throwable&) {
    }
  }
  io::FileInputStream::sm_fileBundle = nullptr;
  return 0;
}
