#pragma once

#include <lang/String.h>

namespace io {

/// Typed writes of the big-endian data encoding (see DataOutputStream). Not for deleting through.
class DataOutput {
 public:
  virtual void writeBoolean(bool value) = 0;
  virtual void writeByte(int value) = 0;
  virtual void writeChar(char value) = 0;
  virtual void writeChars(lang::String const& text) = 0;
  virtual void writeDouble(double value) = 0;
  virtual void writeFloat(float value) = 0;
  virtual void writeInt(int value) = 0;
  virtual void writeShort(int value) = 0;
  virtual void writeUTF(lang::String const& text) = 0;

 protected:
  ~DataOutput() {}
};

}  // namespace io
