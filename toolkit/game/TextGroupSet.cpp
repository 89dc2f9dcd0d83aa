#include <game/AssetFile.h>
#include <game/TextGroupSet.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <map>

namespace game {

namespace {

const char* const ALL = "ALL";

// An int16 count and that many UTF strings.
lang::Array<lang::String> readStrings(io::DataInputStream& in) {
  lang::Array<lang::String> strings;
  const int n = in.readShort();
  for (int i = 0; i < n; ++i) strings.add(in.readUTF());
  return strings;
}

// Passes over count bytes that the file must hold; a negative count or one past the end is malformed.
void skipWithin(AssetFile& file, long long count) {
  if (count < 0 || count > file.available()) file.malformed();
  file.skip(int(count));
}

}  // namespace

TextGroupSet::TextGroupSet(const lang::String& path) : m_fileName(path) {}

TextGroupSet::~TextGroupSet() {}

void TextGroupSet::loadLocaleCodes() {
  AssetFile file(m_fileName);
  io::DataInputStream& in = file.in();
  // The list changes only once the whole file has been read.
  lang::Array<lang::String> locales;
  if (!file.readContainerHeader(AssetFile::SIGNED_LENGTH)) {
    in.readByte();
    in.readInt();
    const int count = static_cast<signed char>(in.readChar());
    for (int i = 0; i < count; ++i) locales.add(in.readUTF());
    m_locales = locales;
    return;
  }
  int version;
  while (file.nextChunkOf(AssetFile::TAG_TEXT, &version)) {
    if (version != 1) {
      file.skipChunk();
      continue;
    }
    int tag, size;
    while (file.nextChunk(&tag, &size)) {
      if (tag == AssetFile::TAG_LDAT)
        locales = readStrings(in);
      else
        file.skipChunk();
    }
  }
  m_locales = locales;
}

int TextGroupSet::indexOf(const lang::String& locale) const {
  for (int i = 0; i < m_locales.size(); ++i)
    if (m_locales[i] == locale) return i;
  return -1;
}

TextGroup* TextGroupSet::loadTextGroup(const lang::String& locale) {
  if (locale == ALL) {
    if (m_locales.size() == 0) return nullptr;
    return readGroups(-1);
  }
  const int index = indexOf(locale);
  if (index < 0) {
    lang::throwError(lang::Exception(
        lang::Format("Trying to load TextGroup for language not present in data file. Language: \"{0}\"", locale)));
  }
  return readGroups(index);
}

bool TextGroupSet::wanted(int group, int index) const {
  if (group >= m_locales.size()) return false;
  // A locale listed twice takes the texts of its first position.
  return index < 0 ? indexOf(m_locales[group]) == group : group == index;
}

TextGroup* TextGroupSet::store(int group, const lang::Array<lang::String>& ids, io::DataInputStream& in) {
  lang::Ptr<TextGroup> texts = new TextGroup();
  for (const lang::String& id : ids) texts->set(id, in.readUTF());
  m_groups[m_locales[group]] = texts;
  return texts;
}

TextGroup* TextGroupSet::readGroups(int index) {
  AssetFile file(m_fileName);
  // The group read for the index, or for every locale the first locale's.
  TextGroup* first = nullptr;
  io::DataInputStream& in = file.in();
  // The walk may stop once the last group it needs is read.
  const int lastWanted = index < 0 ? m_locales.size() - 1 : index;
  if (!file.readContainerHeader(AssetFile::SIGNED_LENGTH)) {
    in.readByte();
    skipWithin(file, in.readInt());
    const lang::Array<lang::String> ids = readStrings(in);
    const auto position = [&file] { return file.size() - file.available(); };
    const int offsets = position();
    // Offsets may point several locales at one text block: those share the group read there once. Blocks
    // that overlap otherwise would fill memory many times over from a small file; texts of a well-formed file
    // never add up to more than its size.
    std::map<int, lang::Ptr<TextGroup>> byStart;
    long long textBytes = 0;
    for (int group = 0; group <= lastWanted; ++group) {
      if (!wanted(group, index)) continue;
      in.seek(offsets, io::InputStream::SEEKMODE_BEGIN);
      skipWithin(file, 4ll * group);
      skipWithin(file, in.readInt());
      const int start = position();
      lang::Ptr<TextGroup>& texts = byStart[start];
      if (texts) {
        m_groups[m_locales[group]] = texts;
      } else {
        texts = store(group, ids, in);
        textBytes += position() - start;
        if (textBytes > file.size()) file.malformed();
      }
      if (group == 0 || group == index) first = texts;
    }
    return first;
  }
  // The first "TEXT" chunk of version 1 runs to the end of the file.
  bool found = false;
  int version = 0;
  while (!found && file.nextChunkOf(AssetFile::TAG_TEXT, &version)) {
    found = version == 1;
    if (!found) file.skipChunk();
  }
  if (found) {
    lang::Array<lang::String> ids;
    int group = 0;
    int tag, size;
    while (group <= lastWanted && file.nextChunk(&tag, &size)) {
      if (tag == AssetFile::TAG_LIDS) {
        ids = readStrings(in);
      } else if (tag == AssetFile::TAG_TXGP) {
        if (ids.size() == 0) {
          lang::throwError(
              io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}", m_fileName)));
        }
        if (wanted(group, index)) {
          TextGroup* texts = store(group, ids, in);
          if (group == 0 || group == index) first = texts;
        } else {
          file.skipChunk();
        }
        ++group;
      } else {
        file.skipChunk();
      }
    }
  }
  return first;
}

void TextGroupSet::releaseTextGroup(const lang::String& locale) {
  if (locale == ALL) {
    m_groups.clear();
    return;
  }
  if (indexOf(locale) < 0) {
    lang::throwError(lang::Exception(
        lang::Format("Trying to release TextGroup for language not present in data file. Language: \"{0}\"", locale)));
  }
  m_groups.remove(locale);
}

TextGroup* TextGroupSet::getTextGroup(const lang::String& locale) const {
  TextGroup* group = m_groups.get(locale);
  if (group) return group;
  if (indexOf(locale) >= 0) {
    lang::throwError(lang::Exception(
        lang::Format("Trying to get TextGroup for language which is not loaded. Language: \"{0}\"", locale)));
  }
  lang::throwError(lang::Exception(
      lang::Format("Trying to get TextGroup for language not present in data file. Language: \"{0}\"", locale)));
}

}  // namespace game
