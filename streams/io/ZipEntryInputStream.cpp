/*
 * Hands the entry bytes to the byte-array base and keeps the entry's name.
 */
#include <io/ZipEntryInputStream.h>

namespace io {

ZipEntryInputStream::ZipEntryInputStream(const lang::String& name, const lang::Array<char>& bytes)
    : ByteArrayInputStream(bytes.data(), bytes.size()), m_name(name) {}

}  // namespace io
