#pragma once

#include <lang/String.h>

namespace io {

/// Typed reads of the big-endian data encoding (see DataInputStream). Not for deleting through.
class DataInput {
 public:
  virtual int skip(int count) = 0;
  virtual int read(void* data, int count) = 0;
  virtual void readFully(void* data, int count) = 0;
  virtual bool readBoolean() = 0;
  virtual int readByte() = 0;
  virtual char readChar() = 0;
  virtual lang::String readChars(int count) = 0;
  virtual double readDouble() = 0;
  virtual float readFloat() = 0;
  virtual int readInt() = 0;
  virtual int readShort() = 0;
  virtual lang::String readUTF() = 0;
  virtual void readUTF(char* buffer, int size) = 0;

 protected:
  ~DataInput() {}
};

}  // namespace io
