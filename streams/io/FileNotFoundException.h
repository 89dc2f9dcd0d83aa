#pragma once

#include <io/IOException.h>
#include <lang/Format.h>

namespace io {

/// A file that cannot be created for writing.
class FileNotFoundException : public IOException {
 public:
  FileNotFoundException();
  explicit FileNotFoundException(lang::Format const& message);
};

}  // namespace io
