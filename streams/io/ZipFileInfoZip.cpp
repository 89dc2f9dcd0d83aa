#include <io/ZipFileInfoZip.h>

#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <climits>
#include <cstring>

namespace io {

namespace {

// Deflate cannot expand by more than about 1032 times; a larger declared size is a damaged entry.
const unsigned long kMaxExpansion = 1032;
const unsigned long kSmallEntry = 1 << 10;
// The first piece of an entry's buffer, which doubles as the bytes arrive.
const int kFirstPiece = 1 << 16;
const int kEntryRefused = -100;

ZipStreamState* stateOf(voidpf opaque) { return static_cast<ZipStreamState*>(opaque); }

}  // namespace

voidpf fopen_stream_func(voidpf opaque, const char*, int) { return stateOf(opaque)->stream; }

uLong fread_stream_func(voidpf opaque, voidpf, void* buf, uLong size) {
  ZipStreamState* state = stateOf(opaque);
  int wanted = size > uLong(INT_MAX) ? INT_MAX : int(size);
  try {
    int got = state->stream->read(buf, wanted);
    if (got < 0) got = 0;
    state->pos += got;
    return uLong(got);
  } catch (...) {
    state->failed = true;
    return 0;
  }
}

uLong fwrite_stream_func(voidpf, voidpf, const void*, uLong) { return ~uLong(0); }

long ftell_stream_func(voidpf opaque, voidpf) { return stateOf(opaque)->pos; }

long fseek_stream_func(voidpf opaque, voidpf, uLong offset, int origin) {
  ZipStreamState* state = stateOf(opaque);
  long long target;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      target = (long long)offset;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      target = state->pos + (long long)(long)offset;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      target = state->size + (long long)(long)offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > INT_MAX) return -1;
  try {
    // A refused seek leaves the stream where it was; taking the target as the position would make every
    // later read come from the wrong place.
    if (!state->stream->seek(int((long)offset), static_cast<InputStream::SeekMode>(origin))) return -1;
  } catch (...) {
    state->failed = true;
    return -1;
  }
  state->pos = int(target);
  return 0;
}

int fclose_stream_func(voidpf, voidpf) { return 0; }

int ferror_stream_func(voidpf opaque, voidpf) {
  // Asked after a short read: report it to the library and remember it for the reader.
  stateOf(opaque)->failed = true;
  return 1;
}

void fill_stream_filefunc(zlib_filefunc_def* table) {
  table->zopen_file = fopen_stream_func;
  table->zread_file = fread_stream_func;
  table->zwrite_file = fwrite_stream_func;
  table->ztell_file = ftell_stream_func;
  table->zseek_file = fseek_stream_func;
  table->zclose_file = fclose_stream_func;
  table->zerror_file = ferror_stream_func;
  table->opaque = nullptr;
}

ZipFileInfoZip::ZipFileInfoZip() : m_handle(nullptr), m_state{0, 0, nullptr, false} {}

ZipFileInfoZip::~ZipFileInfoZip() {
  if (m_handle) unzClose(m_handle);
}

int ZipFileInfoZip::checked(int status) {
  if (m_state.failed) {
    m_state.failed = false;
    lang::throwError(lang::Exception(lang::Format("Error")));
  }
  return status;
}

int ZipFileInfoZip::open(InputStream& source) {
  m_state = ZipStreamState{0, source.available(), &source, false};
  zlib_filefunc_def table;
  fill_stream_filefunc(&table);
  table.opaque = &m_state;
  m_handle = unzOpen2("stream", &table);
  checked(0);
  return m_handle ? 0 : 1;
}

int ZipFileInfoZip::readHeader(lang::Array<lang::String>& names) {
  unz_global_info info;
  int status = checked(unzGetGlobalInfo(m_handle, &info));
  if (status != UNZ_OK || info.number_entry == 0) return status;
  for (uLong i = 0; i < info.number_entry; ++i) {
    char name[256] = {0};
    unz_file_info file;
    checked(unzGetCurrentFileInfo(m_handle, &file, name, sizeof(name) - 1, nullptr, 0, nullptr, 0));
    names.add(lang::String(name));
    status = checked(unzGoToNextFile(m_handle));
    if (status != UNZ_OK) break;
  }
  return status;
}

int ZipFileInfoZip::extract(int index, lang::Array<char>& bytes) {
  int status = checked(unzGoToFirstFile(m_handle));
  if (status < 0) return status;
  unz_global_info global;
  status = checked(unzGetGlobalInfo(m_handle, &global));
  if (status < 0) return status;
  for (long step = 0; step < index && uLong(step) < global.number_entry; ++step) {
    status = checked(unzGoToNextFile(m_handle));
    if (status < 0) return status;
  }
  unz_file_info info;
  status = checked(unzGetCurrentFileInfo(m_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0));
  if (status < 0) return status;
  // The declared sizes are the archive's word only. The packed bytes must lie within the archive, and the
  // unpacked size must be one that those bytes can give; even then the entry's memory grows with the bytes
  // that actually arrive, so a size that overstates them costs nothing.
  uLong archiveSize = m_state.size > 0 ? uLong(m_state.size) : 0;
  if (info.compressed_size > archiveSize || info.uncompressed_size > uLong(INT_MAX) ||
      info.uncompressed_size > info.compressed_size * kMaxExpansion + kSmallEntry)
    return kEntryRefused;
  status = checked(unzOpenCurrentFile(m_handle));
  if (status < 0) return status;

  const int size = int(info.uncompressed_size);
  lang::Array<char> content;
  content.resize(size < kFirstPiece ? size : kFirstPiece);
  int filled = 0;
  for (;;) {
    if (filled == content.size()) {
      if (filled == size) {
        // Everything declared has arrived; anything more is an error.
        char extra;
        int got = checked(unzReadCurrentFile(m_handle, &extra, 1));
        if (got < 0) return got;
        if (got > 0) return UNZ_BADZIPFILE;
        break;
      }
      content.resize(filled > size / 2 ? size : filled * 2);
    }
    int got = checked(unzReadCurrentFile(m_handle, content.data() + filled, unsigned(content.size() - filled)));
    if (got < 0) return got;  // a damaged entry is an error, not a short one
    if (got == 0) break;
    filled += got;
  }
  if (filled != size) return UNZ_BADZIPFILE;
  status = checked(unzCloseCurrentFile(m_handle));  // checks the entry's CRC
  if (status < 0) return status;
  bytes = content;
  return UNZ_OK;
}

}  // namespace io
