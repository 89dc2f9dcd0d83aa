#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace io {

/// Abstract byte sink: files, save-directory files, byte arrays. Names itself through toString(), and every
/// error message about it carries that name. Used by one thread at a time.
class OutputStream : public lang::Object {
 public:
  ~OutputStream() override;

  /// Writes all count bytes; a stream that cannot take them all throws io::IOException.
  virtual void write(void const* data, int count) = 0;
  /// The stream's name as shown in messages.
  virtual lang::String toString() const = 0;
};

}  // namespace io
