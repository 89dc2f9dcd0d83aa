#pragma once

#include <game/TextGroup.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace io {
class DataInputStream;
}

namespace game {

/// The texts of one localisation file: its locale codes and the text group of every locale loaded so far. The
/// file is read again for every load, and only the loaded locales' texts stay in memory. Locale codes are
/// compared byte for byte; the word "ALL" stands for every locale of the file.
///
/// File layout (big-endian; see AssetFile for the container): a "TEXT" chunk of version 1 holds an int16 version
/// and then sub-chunks (tag, int32 size, body) that run to the end of the file, so it is the file's last chunk:
///
///     "LDAT": int16 n, n x UTF      the locale codes (the last "LDAT" counts)
///     "LIDS": int16 n, n x UTF      the text ids (each "LIDS" replaces the ids for the "TXGP"s after it)
///     "TXGP": one UTF per id        the texts of one locale: the k-th "TXGP" belongs to the k-th locale
///
/// The legacy layout (no magic) is: uint8 (unused), int32 size of the locale block, then the block: int8 locale
/// count, that many UTF codes; int16 id count and the ids; one int32 offset per locale; the texts of locale i,
/// one UTF per id, start offset i bytes after the end of offset entry i. Locales whose texts start at one place
/// share one group; text blocks that overlap otherwise, or add up to more than the file, make the file
/// malformed.
class TextGroupSet : public lang::Object {
 public:
  /// Keeps the path; no locales and no groups; reads nothing.
  explicit TextGroupSet(const lang::String& path);
  ~TextGroupSet() override;

  /// Reads the file's locale codes and makes them the set's list (an empty one when the file has none). Throws
  /// io::IOException for a file that cannot be read or is malformed, and keeps the list as it was then.
  void loadLocaleCodes();
  /// The locale codes in file order; a locale's position is its index.
  const lang::Array<lang::String>& getLocales() const { return m_locales; }

  /// Loads the group of one locale (replacing a group loaded for it before) and returns it; null when the file
  /// holds no texts for the locale. "ALL" loads every locale and returns the first locale's group (null for an
  /// empty list). A locale not in the list throws lang::Exception "Trying to load TextGroup for language not
  /// present in data file. Language: \"{0}\""; a "TXGP" before any ids throws io::IOException "Missing LIDS chunk
  /// before TXGP chunk in file {0}"; file failures throw io::IOException. A failed load changes no group.
  TextGroup* loadTextGroup(const lang::String& locale);
  /// Releases the locale's group (nothing when it is not loaded), or every group for "ALL". A locale not in the
  /// list throws lang::Exception "Trying to release TextGroup for language not present in data file. Language:
  /// \"{0}\"".
  void releaseTextGroup(const lang::String& locale);
  /// The loaded group of the locale. A locale of the list that is not loaded throws lang::Exception "Trying to get
  /// TextGroup for language which is not loaded. Language: \"{0}\""; one not in the list "Trying to get TextGroup
  /// for language not present in data file. Language: \"{0}\"".
  TextGroup* getTextGroup(const lang::String& locale) const;

  /// The path the set was made with.
  const lang::String& getFileName() const { return m_fileName; }

  TextGroupSet(const TextGroupSet&) = delete;
  TextGroupSet& operator=(const TextGroupSet&) = delete;

 private:
  lang::Array<lang::String> m_locales;
  lang::Hashtable<lang::String, lang::Ptr<TextGroup>> m_groups;
  lang::String m_fileName;

  int indexOf(const lang::String& locale) const;
  /// Reads the group of the locale at the index, or of every locale for -1, in one pass over the file; each
  /// group is stored as soon as it is read whole. Returns the group read for the index (for -1 the first
  /// locale's), or null when the file holds none.
  TextGroup* readGroups(int index);
  /// Whether the walk keeps the group-th text list when it reads for the index (-1: every locale).
  bool wanted(int group, int index) const;
  /// Reads one text per id and stores them as the group of the group-th locale.
  TextGroup* store(int group, const lang::Array<lang::String>& ids, io::DataInputStream& in);
};

}  // namespace game
