#include <game/AssetFile.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/FilterInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace game {

namespace {

// The in-memory copy answers to the file's path, so that every message of the typed reads names the file.
class NamedInput : public io::FilterInputStream {
 public:
  NamedInput(io::InputStream* in, const lang::String& name) : io::FilterInputStream(in), m_name(name) {}
  lang::String toString() const override { return m_name; }

 private:
  lang::String m_name;
};

// The first piece is read before the whole size is allocated: a path that names a directory opens, claims the
// largest size and fails on its first read, which must come before any large allocation.
const int FIRST_PIECE = 4096;

}  // namespace

AssetFile::AssetFile(const lang::String& path) : m_path(path), m_size(0), m_chunkEnd(0) {
  lang::Array<char> bytes;
  {
    io::FileInputStream file(path);
    const int claimed = file.available();
    const int first = claimed < FIRST_PIECE ? claimed : FIRST_PIECE;
    bytes.resize(first > 0 ? first : 0);
    int got = first > 0 ? file.read(bytes.data(), first) : 0;
    if (got == first && claimed > first) {
      bytes.resize(claimed);
      got += file.read(bytes.data() + first, claimed - first);
    }
    m_size = got;
  }
  m_bytes = new io::ByteArrayInputStream(bytes.data(), m_size);
  m_named = new NamedInput(m_bytes, path);
  m_in = new io::DataInputStream(m_named);
}

AssetFile::~AssetFile() {}

bool AssetFile::readContainerHeader(LengthCheck check) {
  if (m_in->readInt() != MAGIC) {
    m_in->seek(0, io::InputStream::SEEKMODE_BEGIN);
    return false;
  }
  const int length = m_in->readInt();
  const int left = available();
  const bool tooLong = check == UNSIGNED_LENGTH ? unsigned(length) > unsigned(left) : length > left;
  if (tooLong) malformed();
  m_chunkEnd = position();
  return true;
}

bool AssetFile::nextChunk(int* tag, int* size) {
  if (available() <= 0) return false;
  *tag = m_in->readInt();
  *size = m_in->readInt();
  // A negative size would walk backwards (or nowhere) and repeat chunks for ever.
  if (*size < 0) malformed();
  m_chunkEnd = (long long)position() + *size;
  return true;
}

bool AssetFile::nextChunkOf(int tag, int* version) {
  int found, size;
  while (nextChunk(&found, &size)) {
    if (found == tag) {
      *version = m_in->readShort();
      return true;
    }
    skipChunk();
  }
  return false;
}

void AssetFile::skipChunk() {
  const long long ahead = m_chunkEnd - position();
  if (ahead > 0) skip(ahead > m_size ? m_size : int(ahead));
}

void AssetFile::skip(int count) {
  if (count > 0) m_in->skip(count);
}

int AssetFile::available() const { return m_in->available(); }

lang::String AssetFile::resolve(const lang::String& name) const {
  const io::PathName directory = io::PathName(m_path).parent();
  return io::PathName(lang::String(directory.fullPath()), name).fullPath();
}

void AssetFile::malformed() const {
  lang::throwError(io::IOException(lang::Format("Malformed QXVF file: {0}", m_path)));
}

}  // namespace game
