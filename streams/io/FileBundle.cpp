#include <io/DataCorruptedException.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/FileMessages.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace io {

namespace {

bool isSeparator(char c) { return c == ',' || c == '\n'; }

// Hands out the fields of the index text one by one, cutting them in place. A run of separators counts as
// one; the text ends at its first NUL.
class FieldReader {
 public:
  explicit FieldReader(char* text) : m_p(text) {}

  char const* next() {
    while (isSeparator(*m_p)) ++m_p;
    if (!*m_p) return nullptr;
    char* field = m_p;
    while (*m_p && !isSeparator(*m_p)) ++m_p;
    if (*m_p) *m_p++ = 0;
    return field;
  }

 private:
  char* m_p;
};

// A decimal field as strtol reads it: leading white space and a sign, digits up to the first other character,
// 0 without digits. False when the value is negative or beyond an int.
bool parseCount(char const* text, int* value) {
  errno = 0;
  long long v = strtoll(text, nullptr, 10);
  if (errno == ERANGE || v < 0 || v > INT_MAX) return false;
  *value = int(v);
  return true;
}

[[noreturn]] void throwCorrupted() { lang::throwError(DataCorruptedException(lang::Format("FileBundle corrupted"))); }

[[noreturn]] void throwOutOfRange(lang::String const& name, lang::Formattable const& offset,
                                  lang::Formattable const& size) {
  lang::throwError(DataCorruptedException(lang::Format(
      "FileBundle corrupted: {0} has an offset or size out of range (offset {1}, size {2})", name, offset, size)));
}

[[noreturn]] void throwNotListed() { lang::throwError(lang::Exception(lang::Format("File not found in bundle"))); }

}  // namespace

FileBundle::FileBundle() {}

FileBundle::~FileBundle() {
  if (FileInputStream::sm_fileBundle == this) FileInputStream::sm_fileBundle = nullptr;
}

void FileBundle::parseIndex(lang::String const& indexFile, lang::String const& baseDirectory) {
  FileInputStream in(indexFile);
  int n = in.available();
  if (n < 0) n = 0;
  if (n == INT_MAX) throwCorrupted();  // 2 GB or more: no index is that large
  lang::Array<char> text(n + 1 < 32 ? 32 : n + 1);
  int got = 0;
  while (got < n) {
    int piece = in.read(text.data() + got, n - got);
    if (piece <= 0) break;
    got += piece;
  }
  text[got] = 0;
  // The fields are cut at NUL bytes, so one inside the text would silently drop every record after it.
  if (memchr(text.data(), 0, size_t(got)))
    lang::throwError(DataCorruptedException(lang::Format("FileBundle corrupted: NUL byte in {0}", indexFile)));

  FieldReader fields(text.data());
  char const* pack = fields.next();
  if (!pack) throwCorrupted();
  while (pack) {
    char const* name = fields.next();
    char const* offsetText = name ? fields.next() : nullptr;
    char const* sizeText = offsetText ? fields.next() : nullptr;
    if (!sizeText) throwCorrupted();

    lang::String packPath = PathName(baseDirectory, lang::String(pack)).fullPath();
    lang::String namePath = PathName(baseDirectory, lang::String(name)).fullPath();
    int offset = 0, size = 0;
    if (!parseCount(offsetText, &offset) || !parseCount(sizeText, &size))
      throwOutOfRange(namePath, lang::String(offsetText), lang::String(sizeText));
    pack = fields.next();
    addFile(namePath, packPath, offset, size);
  }
}

void FileBundle::addFile(lang::String const& name, lang::String const& bundle, int offset, int size) {
  if (offset < 0 || size < 0 || static_cast<long long>(offset) + size > INT_MAX)
    throwOutOfRange(name, FileMessages_count(offset), FileMessages_count(size));
  m_files[name] = FileDescriptor(bundle, offset, size);
}

bool FileBundle::containsFile(lang::String const& name) const { return m_files.containsKey(name); }

FileDescriptor const& FileBundle::getFileDescriptor(lang::String const& name) const {
  if (!m_files.containsKey(name)) throwNotListed();
  return m_files.get(name);
}

lang::String const& FileBundle::getBundle(lang::String const& name) const { return getFileDescriptor(name).bundle; }

int FileBundle::getOffset(lang::String const& name) const { return getFileDescriptor(name).offset; }

int FileBundle::getSize(lang::String const& name) const { return getFileDescriptor(name).size; }

}  // namespace io
