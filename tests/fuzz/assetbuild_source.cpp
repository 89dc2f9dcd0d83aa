// The asset builder's source files: statements, quoted texts and escapes, numbers and their ranges, and the
// checks across statements.

#include <SourceFile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Every input goes to one file of a scratch directory of this process.
struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/assetbuild-source-XXXXXX";
    const char* dir = mkdtemp(pattern);
    path = std::string(dir ? dir : "/tmp") + "/in.assets";
  }
  ~Scratch() {
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  FILE* f = fopen(scratch.path.c_str(), "wb");
  if (!f) return 0;
  const bool written = fwrite(data, 1, size, f) == size;
  if (fclose(f) != 0 || !written) return 0;
  try {
    assetbuild::SourceFile::read(scratch.path);
  } catch (const assetbuild::BuildError&) {
  }
  return 0;
}
