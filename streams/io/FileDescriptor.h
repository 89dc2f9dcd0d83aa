#pragma once

#include <lang/String.h>

namespace io {

/// Where the bytes of one file listed in a resource pack live: a slice of a pack file.
struct FileDescriptor {
  /// Path of the pack file, joined to the pack's base directory.
  lang::String bundle;
  /// Byte offset of the slice in the pack file; never negative.
  int offset;
  /// Byte count of the slice; never negative, and offset + size fits in an int.
  int size;

  FileDescriptor() : offset(0), size(0) {}
  FileDescriptor(lang::String const& bundle, int offset, int size) : bundle(bundle), offset(offset), size(size) {}
};

}  // namespace io
