/*
 * Picks a reader by format, opens the archive and caches its entry names once at construction.
 * Lookups by name or position use that cached list, and each extraction has the reader decode the
 * whole entry into memory before wrapping it in a new stream.
 */
#include <io/ZipFileInputStream.h>

#include <io/ZipEntryInputStream.h>
#include <io/ZipFile7Zip.h>
#include <io/ZipFileInfoZip.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace io {

ZipFileInputStream::ZipFileInputStream(InputStream& source, FileFormat format) : m_reader(nullptr) {
  // FORMAT_7ZIP selects the 7z reader; any other value falls to the zip reader.
  if (format == FORMAT_7ZIP)
    m_reader = new ZipFile7Zip();
  else
    m_reader = new ZipFileInfoZip();
  int res;
  try {
    res = m_reader->open(source);
    if (res == 0) m_reader->readHeader(m_names);
  } catch (...) {
    // A throwing constructor never runs the destructor, so the reader must be freed here.
    delete m_reader;
    throw;
  }
  // A failed open also frees the reader before throwing; readHeader's status is not checked.
  if (res != 0) {
    delete m_reader;
    lang::throwError(lang::Exception(lang::Format("Error opening 7zip file. Error {0}", res)));
  }
}

ZipFileInputStream::~ZipFileInputStream() { delete m_reader; }

int ZipFileInputStream::getEntryIndex(const lang::String& name) const {
  // Linear search where the first match wins, so later duplicates are unreachable by name.
  for (int i = 0; i < m_names.size(); ++i)
    if (m_names[i] == name) return i;
  return -1;
}

const lang::String& ZipFileInputStream::getEntryName(int index) const {
  if (index < 0 || index >= m_names.size())
    lang::throwError(lang::Exception(
        lang::Format("Entry index out of bounds! (index: {0}, size: {1})", index, m_names.size())));
  return m_names[index];
}

ZipEntryInputStream* ZipFileInputStream::getEntryStream(int index) {
  const lang::String& name = getEntryName(index);
  lang::Array<char> bytes;
  int res = m_reader->extract(index, bytes);
  if (res != 0)
    lang::throwError(lang::Exception(lang::Format("Error extracting entry \"{0}\". Error {1}", name, res)));
  return new ZipEntryInputStream(name, bytes);
}

ZipEntryInputStream* ZipFileInputStream::getEntryStream(const lang::String& name) {
  int index = getEntryIndex(name);
  if (index < 0) lang::throwError(lang::Exception(lang::Format("Entry \"{0}\" not found!", name)));
  return getEntryStream(index);
}

}  // namespace io
