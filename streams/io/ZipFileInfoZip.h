#pragma once

#include <io/ZipFile.h>

#include <minizip/unzip.h>

namespace io {

/// Stream state behind minizip's file functions: the source, its size and the current position, counted
/// from 0 at the source's position when the archive was opened. `failed` records an error met inside a
/// callback; minizip is C, so no exception may leave a callback: the reader throws after the library call.
struct ZipStreamState {
  int pos;
  int size;
  InputStream* stream;
  bool failed;
};

voidpf fopen_stream_func(voidpf opaque, const char* filename, int mode);
uLong fread_stream_func(voidpf opaque, voidpf stream, void* buf, uLong size);
uLong fwrite_stream_func(voidpf opaque, voidpf stream, const void* buf, uLong size);
long ftell_stream_func(voidpf opaque, voidpf stream);
long fseek_stream_func(voidpf opaque, voidpf stream, uLong offset, int origin);
int fclose_stream_func(voidpf opaque, voidpf stream);
int ferror_stream_func(voidpf opaque, voidpf stream);
/// Stores the seven stream functions into the table, with a null opaque pointer.
void fill_stream_filefunc(zlib_filefunc_def* table);

/// Zip archive reader over minizip and zlib, fed from an io::InputStream. Directory entries are listed
/// like files, so list positions equal the archive's entry numbers. A read that comes up short inside the
/// library throws lang::Exception "Error" from the operation that was running.
class ZipFileInfoZip : public ZipFile {
 public:
  ZipFileInfoZip();
  ~ZipFileInfoZip() override;

  /// Returns 1 when minizip does not recognise the archive.
  int open(InputStream& source) override;
  int readHeader(lang::Array<lang::String>& names) override;
  /// Returns minizip's negative status on failure, or -100 when the entry's declared size is refused.
  int extract(int index, lang::Array<char>& bytes) override;

  ZipFileInfoZip(const ZipFileInfoZip&) = delete;
  ZipFileInfoZip& operator=(const ZipFileInfoZip&) = delete;

 private:
  unzFile m_handle;
  ZipStreamState m_state;

  int checked(int status);
};

}  // namespace io
