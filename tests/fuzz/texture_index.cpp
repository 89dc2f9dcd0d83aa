// Texture index files of the scene graph's resource manager: one file name per line, joined to a directory
// and registered by base name.

#include <hgr/DefaultResourceManager.h>
#include <io/PathName.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  // The manager reads index files by name: the input goes into a file of its own.
  char name[] = "/tmp/texture-index-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 0;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(name);
    return 0;
  }
  const bool written = size == 0 || fwrite(data, 1, size, file) == size;
  fclose(file);
  if (written) {
    lang::Ptr<hgr::DefaultResourceManager> manager = new hgr::DefaultResourceManager(nullptr);
    try {
      manager->getTextureResources(io::PathName("data/textures"), name);
      manager->isTextureCached("data/textures/a.tga");
      manager->getTexturePath("a");
    } catch (const lang::Throwable&) {
    }
  }
  unlink(name);
  return 0;
}
