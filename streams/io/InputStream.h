#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace io {

/// Abstract byte source: files, save-directory files, byte arrays, archive entries, HTTP replies.
/// Every stream names itself through toString(), and every error message about it carries that name.
/// A stream is used by one thread at a time; nothing in the stream layer locks.
class InputStream : public lang::Object {
 public:
  /// Where a seek offset counts from. Any other value may reach a stream, which then does what its class says.
  enum SeekMode : int {
    /// From the start of the data.
    SEEKMODE_BEGIN = 0,
    /// From the current position.
    SEEKMODE_CURRENT = 1,
    /// From the end of the data (the offset is added to the data's length).
    SEEKMODE_END = 2,
  };

  ~InputStream() override;

  /// Copies at most count bytes into the buffer; returns the number copied, 0 at the end of the data.
  virtual int read(void* data, int count) = 0;
  /// Passes over at most count bytes; returns the number passed over. By default reads and drops them in
  /// pieces of up to 256 bytes until count bytes are passed or a read returns 0; a count of 0 or less
  /// reads nothing and returns 0.
  virtual int skip(int count);
  /// Moves the read position by offset from where mode says; true when the position was moved.
  virtual bool seek(int offset, SeekMode mode) = 0;
  /// Bytes that can still be read; negative when the stream cannot tell.
  virtual int available() const = 0;
  /// The stream's name as shown in messages.
  virtual lang::String toString() const = 0;
};

}  // namespace io
