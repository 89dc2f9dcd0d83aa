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
  /// A failure of a call of the system (open, read, seek), with the error number the call gave (errno).
  IOException(lang::Format const& message, int systemError);

  /// The error number (errno: EIO, EACCES, EMFILE, ENOMEM, ...) of the call of the system whose failure this
  /// is; the same file may read when the system is in order again. 0 when no call failed: the file is of a
  /// kind that is refused (a directory, a named pipe, a device) or holds what cannot be used, or the failure
  /// is not about a file at all.
  int systemError() const { return m_systemError; }

 private:
  int m_systemError;
};

}  // namespace io
