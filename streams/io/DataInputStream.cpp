/*
 * Decodes fixed-size big-endian values by reading their bytes with readFully, which fails on a
 * short read, and assembling them in bigEndian. Strings take a 16-bit length from readUTFLength,
 * and m_utf is reused as the buffer for decoded reads.
 */
#include <io/DataInputStream.h>

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/UTFConverter.h>
#include <lang/throwError.h>

#include <stdint.h>
#include <string.h>

namespace io {

DataInputStream::DataInputStream(InputStream* in) : FilterInputStream(in) {}

DataInputStream::~DataInputStream() {}

int DataInputStream::read(void* data, int count) { return FilterInputStream::read(data, count); }

int DataInputStream::skip(int count) { return FilterInputStream::skip(count); }

bool DataInputStream::seek(int offset, SeekMode mode) { return FilterInputStream::seek(offset, mode); }

void DataInputStream::readFully(void* data, int count) {
  // The single read must return every byte; a source that returns fewer in one call is treated as
  // the end of file.
  if (FilterInputStream::read(data, count) != count)
    lang::throwError(IOException(lang::Format("Unexpected end of file in {0}.", toString())));
}

bool DataInputStream::readBoolean() {
  unsigned char b;
  readFully(&b, 1);
  return b != 0;
}

int DataInputStream::readByte() {
  unsigned char b;
  readFully(&b, 1);
  return b;
}

char DataInputStream::readChar() {
  signed char b;
  readFully(&b, 1);
  return static_cast<char>(b);
}

lang::String DataInputStream::readChars(int count) {
  lang::String result;
  char piece[256];
  int filled = 0;
  for (int i = 0; i < count; ++i) {
    piece[filled++] = readChar();
    // A piece holds up to 249 bytes plus its NUL, and strlen stops at any zero byte read. With
    // count 5 and bytes a, b, 0, c, d, the result is "ab".
    if (filled == 249 || i == count - 1) {
      piece[filled] = 0;
      result.append(piece, static_cast<unsigned int>(strlen(piece)));
      filled = 0;
    }
  }
  return result;
}

namespace {

// The wire holds the most significant byte first; assembling the value from shifts gives the host's order.
uint64_t bigEndian(unsigned char const* bytes, int count) {
  uint64_t value = 0;
  // For bytes 01 02 the loop gives 0x0102, which is 258.
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

double DataInputStream::readDouble() {
  unsigned char b[8];
  readFully(b, 8);
  uint64_t bits = bigEndian(b, 8);
  double value;
  memcpy(&value, &bits, sizeof(value));
  return value;
}

float DataInputStream::readFloat() {
  unsigned char b[4];
  readFully(b, 4);
  uint32_t bits = static_cast<uint32_t>(bigEndian(b, 4));
  float value;
  memcpy(&value, &bits, sizeof(value));
  return value;
}

int DataInputStream::readInt() {
  unsigned char b[4];
  readFully(b, 4);
  // Narrowing to int32_t turns the high bit into the sign, so FF FF FF FE reads as -2.
  return static_cast<int32_t>(bigEndian(b, 4));
}

int DataInputStream::readShort() {
  unsigned char b[2];
  readFully(b, 2);
  // int16_t makes FF FE read as -2, so a string length above 32767 comes back negative and
  // readUTFLength refuses it.
  return static_cast<int16_t>(bigEndian(b, 2));
}

int DataInputStream::readUTFLength() {
  int n = readShort();
  if (n < 0) lang::throwError(IOException(lang::Format("Invalid UTF-8 data in {0}.", toString())));
  return n;
}

lang::String DataInputStream::readUTF() {
  int n = readUTFLength();
  if (n == 0) return lang::String();
  // One byte more than the n read is allocated; the string is built from the first n only.
  m_utf.resize(n + 1, 0);
  readFully(&m_utf[0], n);
  return lang::String(&m_utf[0], n, lang::UTFConverter(lang::UTFConverter::UTF8));
}

void DataInputStream::readUTF(char* buffer, int size) {
  int n = readUTFLength();
  // n must be below size to leave room for the NUL written after the bytes.
  if (n >= size) {
    lang::throwError(IOException(lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, toString())));
  }
  readFully(buffer, n);
  buffer[n] = 0;
}

void DataInputStream::readUTF(lang::Array<char>& bytes) {
  int n = readUTFLength();
  bytes.resize(n + 1, 0);
  readFully(&bytes[0], n);
  bytes[n] = 0;
}

}  // namespace io
