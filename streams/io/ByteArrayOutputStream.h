#pragma once

#include <io/OutputStream.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace io {

/// Output stream into a growing byte array, from which the user reads the written bytes directly.
class ByteArrayOutputStream : public OutputStream {
 public:
  /// Writes into an array of its own, freed with the stream; a positive reserve makes room for
  /// max(reserve, 32) bytes before the first write.
  explicit ByteArrayOutputStream(int reserve = 0);
  /// Writes into the caller's array, which it empties first (keeping its storage) and never frees.
  explicit ByteArrayOutputStream(lang::Array<unsigned char>* array);
  ~ByteArrayOutputStream() override;

  /// Appends the bytes; the array grows to at least twice its capacity when it must grow.
  /// Throws lang::OutOfMemoryException when the bytes cannot be held.
  void write(void const* data, int count) override;
  /// "ByteArrayOutputStream".
  lang::String toString() const override;

  /// Number of bytes written since construction or the last reset.
  int size() const { return m_array->size(); }
  /// Empties the array, keeping its storage.
  void reset();
  /// The written bytes.
  lang::Array<unsigned char>& array() { return *m_array; }
  lang::Array<unsigned char> const& array() const { return *m_array; }

  ByteArrayOutputStream(ByteArrayOutputStream const&) = delete;
  ByteArrayOutputStream& operator=(ByteArrayOutputStream const&) = delete;

 private:
  lang::Array<unsigned char>* m_array;
  bool m_callerArray;
};

}  // namespace io
