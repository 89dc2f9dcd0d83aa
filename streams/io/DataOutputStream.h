#pragma once

#include <io/DataOutput.h>
#include <io/FilterOutputStream.h>
#include <lang/String.h>

#include <stdint.h>

namespace io {

/// Writes typed values to another output stream in the big-endian encoding that DataInputStream reads.
/// The destination is not owned and must outlive this stream.
class DataOutputStream : public FilterOutputStream, public DataOutput {
 public:
  /// Longest string, in UTF-8 bytes, that writeUTF accepts: the longest whose count reads back as a
  /// non-negative signed 16-bit length.
  static const int MAX_UTF_LENGTH = 32767;

  /// Wraps the stream; the counter starts at 0.
  explicit DataOutputStream(OutputStream* out);
  ~DataOutputStream() override;

  /// 1 for true, 0 for false.
  void writeBoolean(bool value) override;
  /// The low 8 bits.
  void writeByte(int value) override;
  void writeChar(char value) override;
  /// Every byte of the text, one write each; no count.
  void writeChars(lang::String const& text) override;
  void writeDouble(double value) override;
  void writeFloat(float value) override;
  void writeInt(int value) override;
  /// The low 16 bits.
  void writeShort(int value) override;
  /// The UTF-8 byte count as a short, then the bytes in pieces of up to 1024. A text longer than
  /// MAX_UTF_LENGTH bytes throws io::IOException "Too long UTF-8 string to write to {0}" and writes nothing.
  void writeUTF(lang::String const& text) override;

 private:
  void writeBE(uint64_t value, int count);
};

}  // namespace io
