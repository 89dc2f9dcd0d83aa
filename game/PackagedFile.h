#pragma once

// The packaged form of the game's Lua texts (scripts, data tables, levels): a 7z archive whose first entry is
// the text, encrypted whole with AES-256-CBC from a zero initialisation vector (tools/datapack makes it).

#include <io/ZipEntryInputStream.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>

class PackagedFile {
 public:
  /// The text of the packaged file at path (read through the resource pack when the pack lists it), as a
  /// stream named after the path, so that script errors name the file. Throws the file stream's
  /// io::IOException when the file does not open, and lang::Exception naming the file when it does not
  /// decrypt with the key or what it decrypts to is no archive (both "... does not decrypt with the asset
  /// key: the key is wrong or the file is damaged"), or when the archive holds no entry. Memory that the system
  /// refused on the way says nothing of the file: lang::OutOfMemoryException "Packaged file {0} could not be
  /// read: the system refused it memory, errno 12 (...)".
  static lang::Ptr<io::ZipEntryInputStream> open(const lang::String& path, const lang::Array<unsigned char>& key);

  /// The same for the bytes of a packaged file; name stands for the file in messages and names the stream.
  static lang::Ptr<io::ZipEntryInputStream> open(const lang::Array<unsigned char>& bytes, const lang::String& name,
                                                 const lang::Array<unsigned char>& key);
};
