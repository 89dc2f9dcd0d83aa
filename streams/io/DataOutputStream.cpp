/*
 * Encodes each typed value as bytes and sends them through FilterOutputStream::write. Numbers pass
 * through writeBE, which sets big-endian order, and floats are first copied bit for bit into
 * integers.
 */
#include <io/DataOutputStream.h>

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <string.h>

namespace io {

DataOutputStream::DataOutputStream(OutputStream* out) : FilterOutputStream(out) {}

DataOutputStream::~DataOutputStream() {}

// Most significant byte first, whatever the host's order.
void DataOutputStream::writeBE(uint64_t value, int count) {
  unsigned char bytes[8];
  // Fills from the last byte backwards: 258 with count 2 gives the bytes 01 02.
  for (int i = count - 1; i >= 0; --i) {
    bytes[i] = static_cast<unsigned char>(value);
    value >>= 8;
  }
  write(bytes, count);
}

void DataOutputStream::writeBoolean(bool value) {
  unsigned char b = value ? 1 : 0;
  write(&b, 1);
}

void DataOutputStream::writeByte(int value) {
  unsigned char b = static_cast<unsigned char>(value);
  write(&b, 1);
}

void DataOutputStream::writeChar(char value) { write(&value, 1); }

void DataOutputStream::writeChars(lang::String const& text) {
  char const* bytes = text.c_str();
  // Takes text.length() bytes from c_str(), each as its own one-byte write.
  for (int i = 0; i < text.length(); ++i) writeChar(bytes[i]);
}

void DataOutputStream::writeDouble(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  writeBE(bits, 8);
}

void DataOutputStream::writeFloat(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  writeBE(bits, 4);
}

void DataOutputStream::writeInt(int value) { writeBE(static_cast<uint32_t>(value), 4); }

// Truncating to uint16_t keeps the low 16 bits, so -2 is written as FF FE.
void DataOutputStream::writeShort(int value) { writeBE(static_cast<uint16_t>(value), 2); }

void DataOutputStream::writeUTF(lang::String const& text) {
  // A longer count would read back as a negative short, which every reader refuses.
  int n = text.length();
  if (n > MAX_UTF_LENGTH)
    lang::throwError(IOException(lang::Format("Too long UTF-8 string to write to {0}", toString())));
  writeShort(n);
  char const* bytes = text.c_str();
  // Writes in pieces of at most 1024 bytes; a 2500-byte text goes out as 1024, 1024 and 452.
  for (int at = 0; at < n; at += 1024) write(bytes + at, n - at < 1024 ? n - at : 1024);
}

}  // namespace io
