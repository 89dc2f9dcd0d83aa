#pragma once

#include <io/DataInput.h>
#include <io/FilterInputStream.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace io {

/// Reads typed values from another input stream in one fixed encoding, whatever the host's byte order:
///
/// | value   | bytes | encoding                                                   |
/// |---------|-------|------------------------------------------------------------|
/// | boolean | 1     | any non-zero byte is true                                   |
/// | byte    | 1     | unsigned, 0..255                                            |
/// | char    | 1     | signed, -128..127                                           |
/// | short   | 2     | big-endian, sign-extended                                   |
/// | int     | 4     | big-endian two's complement                                 |
/// | float   | 4     | big-endian IEEE 754 single precision                        |
/// | double  | 8     | big-endian IEEE 754 double precision                        |
/// | string  | 2 + n | signed 16-bit byte count n, then n bytes of UTF-8, no NUL   |
///
/// Every typed read asks the source once for all its bytes and throws io::IOException "Unexpected end of file
/// in {0}." (the source's name) when it gets fewer. The source is not owned and must outlive this stream.
class DataInputStream : public FilterInputStream, public DataInput {
 public:
  /// Wraps the stream; the counter starts at 0.
  explicit DataInputStream(InputStream* in);
  ~DataInputStream() override;

  int read(void* data, int count) override;
  int skip(int count) override;
  bool seek(int offset, SeekMode mode) override;

  /// Exactly count bytes with one read of the source; fewer throw io::IOException.
  void readFully(void* data, int count) override;
  bool readBoolean() override;
  int readByte() override;
  char readChar() override;
  /// count single bytes as text; a zero byte ends the text of its piece of up to 249 bytes (the bytes after
  /// it in that piece are read and dropped). A count of 0 or less gives the empty string.
  lang::String readChars(int count) override;
  double readDouble() override;
  float readFloat() override;
  int readInt() override;
  int readShort() override;
  /// A length-prefixed string decoded from UTF-8; a negative length throws "Invalid UTF-8 data in {0}.".
  lang::String readUTF() override;
  /// A length-prefixed string's bytes, undecoded and NUL-terminated, into the buffer of the given size; a
  /// string of size bytes or more throws "Too small buffer ({0}) for UTF-8 data in {1}.".
  void readUTF(char* buffer, int size) override;
  /// A length-prefixed string's bytes, undecoded, into the array, sized to the length plus a NUL.
  void readUTF(lang::Array<char>& bytes);

 private:
  lang::Array<char> m_utf;

  int readUTFLength();
};

}  // namespace io
