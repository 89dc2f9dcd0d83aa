/*
 * Prefixes the chunk bytes with the magic tag and their int32 length.
 */
#include "AssetWriter.h"

namespace assetbuild {

Bytes container(const Bytes& chunks) {
  Bytes file;
  file.tag("QXVF");
  file.int32(long(chunks.size()));
  file.append(chunks);
  return file;
}

}  // namespace assetbuild
