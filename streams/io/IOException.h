#pragma once

#include <lang/Exception.h>
#include <lang/Format.h>

namespace io {

/// Every failure of a stream operation; the message names the stream.
/// Catching it also catches FileNotFoundException and DataCorruptedException.
class IOException : public lang::Exception {
 public:
  IOException();
  explicit IOException(lang::Format const& message);
};

}  // namespace io
