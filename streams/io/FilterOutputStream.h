#pragma once

#include <io/OutputStream.h>

namespace io {

/// Forwards every write to another output stream and counts the bytes written.
/// The wrapped stream is not owned: it must outlive the filter, which neither releases nor closes it.
class FilterOutputStream : public OutputStream {
 public:
  /// Wraps the stream; the counter starts at 0.
  explicit FilterOutputStream(OutputStream* out);

  /// The wrapped stream's write; when it returns normally the counter grows by count.
  void write(void const* data, int count) override;
  /// The wrapped stream's name.
  lang::String toString() const override;

  /// Bytes written through this filter.
  int bytesWritten() const { return m_bytesWritten; }

 private:
  OutputStream* m_out;
  int m_bytesWritten;
};

}  // namespace io
