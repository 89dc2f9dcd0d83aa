#pragma once

#include <lang/String.h>

namespace io {

/// A normalised path split into prefix, directory, base name and extension. A plain value: every text lives
/// in one fixed buffer inside the object, so building a path never allocates. Joining puts a '/' between base
/// and name where needed, backslashes become slashes, and '.' and '..' components are folded.
///
/// The parts of 'C:/x/y.png' are the prefix 'C:', the directory '/x/', the base name 'y' and the extension
/// '.png'. A normalised path holds at most 248 bytes; longer ones throw io::IOException.
class PathName {
 public:
  /// Bytes of the buffer that holds the full path and its parts.
  static constexpr int BUFFER_SIZE = 500;

  /// The empty path: every part is empty.
  PathName();
  /// Parses one path; null is the empty path.
  PathName(char const* path);
  /// Joins base and name and parses the result; a null name makes it the one-argument form. When the base is
  /// not empty, one leading '/' or '\\' of the name is dropped.
  PathName(char const* base, char const* name);
  /// As the char const* form; a path longer than 249 bytes throws io::IOException.
  PathName(lang::String const& path);
  /// As the char const* form with a name present even when empty; a base longer than 249 bytes, or base and
  /// name longer than 252 bytes together, throw io::IOException.
  PathName(lang::String const& base, lang::String const& name);
  /// Joins the full paths of base and name.
  PathName(PathName const& base, PathName const& name);
  PathName(PathName const& other);
  PathName& operator=(PathName const& other);

  /// The normalised full path.
  char const* fullPath() const { return m_fullPath; }
  /// Text up to and including the first ':' of the full path; empty when there is none.
  char const* prefix() const { return m_prefix; }
  /// Text after the prefix up to and including the last '/'; empty when there is none.
  char const* directory() const { return m_directory; }
  /// The last component without its extension.
  char const* basename() const { return m_basename; }
  /// The last component's extension from its last '.'; empty when there is none.
  char const* extension() const { return m_extension; }

  /// The last component of the full path: base name and extension.
  lang::String filename() const;
  /// The full path less one trailing '/', cut before its last '/'; the empty path when no '/' is left.
  PathName parent() const;

 private:
  char* m_fullPath;
  char* m_prefix;
  char* m_directory;
  char* m_basename;
  char* m_extension;
  int m_used;
  char m_buffer[BUFFER_SIZE];

  void clear();
  char* allocate(int n);
  char* allocateCopy(char const* text, int n);
  void parse(char const* base, char const* name);
  static void fold(char* path);
};

}  // namespace io
