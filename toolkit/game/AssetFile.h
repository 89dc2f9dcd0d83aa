#pragma once

#include <io/DataInputStream.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace io {
class ByteArrayInputStream;
}

namespace game {

/// One asset file (sprite sheet, composite sprite set, bitmap font or localisation texts) read whole into
/// memory, and the walk over the chunked container layout that the four loaders share.
///
/// Every value is big-endian. The container is the magic "QXVF", an int32 length that must not exceed the bytes
/// after it, and chunks back to back up to the end of the file: a tag (four ASCII characters read as one
/// big-endian int32), an int32 body size and the body. A loader reads the bodies of its own tag field by field
/// and passes over every other chunk by its size. A file without the magic is read in the loader's legacy
/// layout from offset 0.
///
/// Every failure is an io::IOException whose message names the file: truncated data ("Unexpected end of file
/// in {0}."), a negative UTF length ("Invalid UTF-8 data in {0}.") and a malformed frame ("Malformed QXVF file:
/// {0}").
class AssetFile {
 public:
  /// "QXVF".
  static const int MAGIC = 0x51585646;
  /// Chunk tags.
  enum Tag : int {
    /// Sprite sheet.
    TAG_SPRT = 0x53505254,
    /// Composite sprite set.
    TAG_COMP = 0x434F4D50,
    /// Bitmap font.
    TAG_FONT = 0x464F4E54,
    /// Localisation texts; its body is a list of sub-chunks running to the end of the file.
    TAG_TEXT = 0x54455854,
    /// Locale codes (a sub-chunk of TEXT).
    TAG_LDAT = 0x4C444154,
    /// Text ids (a sub-chunk of TEXT).
    TAG_LIDS = 0x4C494453,
    /// The texts of one locale (a sub-chunk of TEXT).
    TAG_TXGP = 0x54584750,
  };

  /// How the container's length field is compared with the bytes that follow it.
  enum LengthCheck {
    /// Both as unsigned 32-bit numbers: a length with the top bit set fails (sheets, fonts, composites).
    UNSIGNED_LENGTH,
    /// Both as signed numbers: a negative length passes (texts).
    SIGNED_LENGTH,
  };

  /// Opens the file with io::FileInputStream (a resource-pack slice where the pack lists it) and reads it
  /// whole; the file is closed again before the constructor returns. Throws the stream's io::IOException.
  explicit AssetFile(const lang::String& path);
  ~AssetFile();

  /// Reads the file as the loader of one chunk kind (with the unsigned length test): each chunk of the tag whose
  /// version lies in first..last goes to read(version) in file order, standing after the version; chunks of
  /// other versions and tags are passed over. A file without the magic goes to read(0) from offset 0 when it has
  /// a legacy layout, and is malformed otherwise.
  template <class F>
  void readChunks(int tag, int first, int last, bool legacy, F read) {
    if (!readContainerHeader(UNSIGNED_LENGTH)) {
      if (!legacy) malformed();
      read(0);
      return;
    }
    int version;
    while (nextChunkOf(tag, &version)) {
      if (version >= first && version <= last)
        read(version);
      else
        skipChunk();
    }
  }

  /// Reads the first int32. On the magic, reads the length, checks it (a larger length than the bytes that
  /// follow is malformed) and returns true, standing before the first chunk. Otherwise moves back to offset 0
  /// and returns false. A file shorter than four bytes throws "Unexpected end of file in {0}.".
  bool readContainerHeader(LengthCheck check);

  /// Reads the next chunk header: false when no byte is left; otherwise the tag and the body size, true.
  /// A negative size is malformed. The body's end is remembered for skipChunk.
  bool nextChunk(int* tag, int* size);
  /// Walks on to the next chunk of the tag, passing over every other chunk by its size, and reads its int16
  /// version; false when the walk reaches the end of the file.
  bool nextChunkOf(int tag, int* version);
  /// Moves to the end of the current chunk's body as its size gives it, never backwards; a body that runs past
  /// the end of the file moves to the end, which ends the walk.
  void skipChunk();

  /// Passes over count bytes (a count of 0 or less passes nothing); stops at the end of the file.
  void skip(int count);
  /// Bytes left after the read position.
  int available() const;
  /// Bytes of the whole file.
  int size() const { return m_size; }

  /// The typed reads over the file's bytes.
  io::DataInputStream& in() { return *m_in; }

  /// The path the file was opened under.
  const lang::String& path() const { return m_path; }
  /// A name given inside the file, resolved against the directory of the file (the parent of its path).
  lang::String resolve(const lang::String& name) const;

  /// Throws io::IOException "Malformed QXVF file: {0}" with the file's path.
  [[noreturn]] void malformed() const;

  AssetFile(const AssetFile&) = delete;
  AssetFile& operator=(const AssetFile&) = delete;

 private:
  lang::String m_path;
  int m_size;
  lang::Ptr<io::ByteArrayInputStream> m_bytes;
  lang::Ptr<io::InputStream> m_named;
  lang::Ptr<io::DataInputStream> m_in;
  /// File offset of the end of the current chunk's body (may lie past the end of the file).
  long long m_chunkEnd;

  int position() const { return m_size - available(); }
};

}  // namespace game
