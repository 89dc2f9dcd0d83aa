#pragma once

#include <io/ByteArrayInputStream.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace io {

/// One archive entry as an in-memory stream over its own copy of the entry's bytes. Names itself after
/// the entry, so that messages about it say which entry of which archive was read.
class ZipEntryInputStream : public ByteArrayInputStream {
 public:
  ZipEntryInputStream(const lang::String& name, const lang::Array<char>& bytes);

  /// The entry's name.
  const lang::String& name() const { return m_name; }
  lang::String toString() const override { return m_name; }

 private:
  lang::String m_name;
};

}  // namespace io
