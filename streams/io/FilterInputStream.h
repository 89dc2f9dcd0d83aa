#pragma once

#include <io/InputStream.h>

namespace io {

/// Forwards every operation to another input stream and counts the bytes that pass.
/// The wrapped stream is not owned: it must outlive the filter, which neither releases nor closes it.
class FilterInputStream : public InputStream {
 public:
  /// Wraps the stream; the counter starts at 0.
  explicit FilterInputStream(InputStream* in);

  /// The wrapped stream's read; the counter grows by its result.
  int read(void* data, int count) override;
  /// The wrapped stream's skip; the counter grows by its result.
  int skip(int count) override;
  /// The wrapped stream's seek. On success the counter follows: set to the offset from the start, moved by
  /// the offset from the current position, unchanged from the end. A failed seek leaves the counter alone.
  bool seek(int offset, SeekMode mode) override;
  /// The wrapped stream's.
  int available() const override;
  /// The wrapped stream's name.
  lang::String toString() const override;

  /// Bytes read (and skipped) through this filter, as moved by seek.
  int bytesRead() const { return m_bytesRead; }

 private:
  InputStream* m_in;
  int m_bytesRead;
};

}  // namespace io
