#pragma once

#include <io/IOException.h>
#include <lang/Format.h>

namespace io {

/// Malformed data, such as a corrupted resource pack index or scene file.
class DataCorruptedException : public IOException {
 public:
  DataCorruptedException();
  explicit DataCorruptedException(lang::Format const& message);
};

}  // namespace io
