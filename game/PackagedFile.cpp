#include <PackagedFile.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/AESUtil.h>
#include <lang/Exception.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <cerrno>
#include <cstring>

namespace {

const char* const kDoesNotDecrypt = "does not decrypt with the asset key: the key is wrong or the file is damaged";

/// The text of the packaged file's bytes (PackagedFile::open); memory that the system refuses on the way leaves
/// as lang::OutOfMemoryException, whichever step met it.
lang::Ptr<io::ZipEntryInputStream> openBytes(const lang::Array<unsigned char>& bytes, const lang::String& name,
                                             const lang::Array<unsigned char>& key) {
  // A failed decryption is never taken for content: the padding check refuses nearly every wrong key and
  // damaged file here, and the archive reader refuses the rest below. A wrong key passes the padding check
  // about once in 256, so both refusals say the same.
  lang::Array<unsigned char> plain;
  if (!lang::AESUtil(lang::AESUtil::KEYLENGTH_256).decrypt(key, bytes, plain))
    lang::throwError(lang::Exception(lang::Format("Packaged file {0} {1}", name, kDoesNotDecrypt)));

  io::ByteArrayInputStream archiveBytes(plain.data(), plain.size());
  lang::Array<char> text;
  int entries = 0;
  try {
    io::ZipFileInputStream archive(archiveBytes, io::ZipFileInputStream::FORMAT_7ZIP);
    entries = archive.getEntryCount();
    if (entries > 0) {
      lang::Ptr<io::ZipEntryInputStream> entry = archive.getEntryStream(0);
      int count = entry->available();
      text.resize(count > 0 ? count : 0);
      if (count > 0) entry->read(text.data(), count);
    }
  } catch (const lang::OutOfMemoryException&) {
    throw;
  } catch (const lang::Exception& e) {
    lang::throwError(
        lang::Exception(lang::Format("Packaged file {0} {1} ({2})", name, kDoesNotDecrypt, e.getMessage().format())));
  }
  if (entries < 1) lang::throwError(lang::Exception(lang::Format("Packaged file {0} holds no entry", name)));
  return new io::ZipEntryInputStream(name, text);
}

/// Throws the failure of a packaged file's read that memory the system refused stopped: it says nothing of
/// the file.
[[noreturn]] void throwMemoryRefused(const lang::String& name) {
  lang::throwError(lang::OutOfMemoryException(
      lang::Format("Packaged file {0} could not be read: the system refused it memory, errno {1} ({2})", name, ENOMEM,
                   strerror(ENOMEM))));
}

}  // namespace

lang::Ptr<io::ZipEntryInputStream> PackagedFile::open(const lang::String& path, const lang::Array<unsigned char>& key) {
  lang::Array<unsigned char> bytes;
  try {
    io::FileInputStream in(path);
    int count = in.available();
    bytes.resize(count > 0 ? count : 0);
    if (count > 0 && in.read(bytes.data(), count) != count)
      lang::throwError(lang::Exception(lang::Format("Packaged file {0} could not be read whole", path)));
  } catch (const lang::OutOfMemoryException&) {
    throwMemoryRefused(path);
  }
  return open(bytes, path, key);
}

lang::Ptr<io::ZipEntryInputStream> PackagedFile::open(const lang::Array<unsigned char>& bytes, const lang::String& name,
                                                      const lang::Array<unsigned char>& key) {
  try {
    return openBytes(bytes, name, key);
  } catch (const lang::OutOfMemoryException&) {
    throwMemoryRefused(name);
  }
}
