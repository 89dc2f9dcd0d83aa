#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <climits>
#include <cstring>

namespace io {

namespace {

// Longest lang::String path, and longest base and joined base and name, that the String forms accept.
constexpr int MAX_PATH_ARGUMENT = 249;
constexpr int MAX_JOINED_ARGUMENTS = 252;

int clampedLength(char const* text) {
  size_t n = strlen(text);
  return n > size_t(INT_MAX / 4) ? INT_MAX / 4 : int(n);
}

}  // namespace

PathName::PathName() { parse("", nullptr); }

PathName::PathName(char const* path) { parse(path, nullptr); }

PathName::PathName(char const* base, char const* name) { parse(base, name); }

PathName::PathName(lang::String const& path) {
  if (path.length() > MAX_PATH_ARGUMENT)
    lang::throwError(IOException(lang::Format("Too long path name: \"{0}\"", path)));
  parse(path.c_str(), nullptr);
}

PathName::PathName(lang::String const& base, lang::String const& name) {
  if (base.length() > MAX_PATH_ARGUMENT || base.length() + name.length() > MAX_JOINED_ARGUMENTS)
    lang::throwError(IOException(lang::Format("Too long path name: \"{0}\" and \"{1}\"", base, name)));
  parse(base.c_str(), name.c_str());
}

PathName::PathName(PathName const& base, PathName const& name) { parse(base.fullPath(), name.fullPath()); }

PathName::PathName(PathName const& other) {
  clear();
  *this = other;
}

PathName& PathName::operator=(PathName const& other) {
  if (this == &other) return *this;
  memcpy(m_buffer, other.m_buffer, size_t(other.m_used));
  m_used = other.m_used;
  m_fullPath = m_buffer + (other.m_fullPath - other.m_buffer);
  m_prefix = m_buffer + (other.m_prefix - other.m_buffer);
  m_directory = m_buffer + (other.m_directory - other.m_buffer);
  m_basename = m_buffer + (other.m_basename - other.m_buffer);
  m_extension = m_buffer + (other.m_extension - other.m_buffer);
  return *this;
}

lang::String PathName::filename() const {
  lang::String name(m_basename);
  name += m_extension;
  return name;
}

PathName PathName::parent() const {
  char path[256];
  size_t n = strlen(m_fullPath);
  if (n >= sizeof(path)) n = sizeof(path) - 1;  // cannot happen: a full path holds at most 248 bytes
  memcpy(path, m_fullPath, n);
  path[n] = 0;
  if (n > 0 && path[n - 1] == '/') path[n - 1] = 0;
  char* slash = strrchr(path, '/');
  if (!slash) return PathName();
  *slash = 0;
  return PathName(path);
}

void PathName::clear() {
  m_buffer[0] = 0;
  m_used = 0;
  m_fullPath = m_prefix = m_directory = m_basename = m_extension = m_buffer;
}

char* PathName::allocate(int n) {
  if (static_cast<long long>(m_used) + n > BUFFER_SIZE) {
    lang::throwError(IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                                              static_cast<long long>(m_used) + n, m_fullPath)));
  }
  char* p = m_buffer + m_used;
  memset(p, 0, size_t(n));
  m_used += n;
  return p;
}

char* PathName::allocateCopy(char const* text, int n) {
  char* p = allocate(n + 1);
  memcpy(p, text, size_t(n));
  return p;
}

void PathName::parse(char const* base, char const* name) {
  if (!base) base = "";
  if (name && *base && (*name == '/' || *name == '\\')) ++name;

  // The first byte is the empty string that every absent part points at.
  clear();
  allocate(1);

  int baseLength = clampedLength(base);
  char* full;
  if (name) {
    int nameLength = clampedLength(name);
    full = allocate(baseLength + nameLength + 2);
    memcpy(full, base, size_t(baseLength));
    int n = baseLength;
    if (n > 0 && base[n - 1] != '/' && base[n - 1] != '\\') full[n++] = '/';
    memcpy(full + n, name, size_t(nameLength));
  } else {
    full = allocate(baseLength + 2);
    memcpy(full, base, size_t(baseLength));
  }
  for (char* p = full; *p; ++p)
    if (*p == '\\') *p = '/';
  fold(full);
  m_fullPath = full;

  char const* rest = full;
  if (char const* colon = strchr(full, ':')) {
    m_prefix = allocateCopy(full, int(colon - full) + 1);
    rest = colon + 1;
  }
  char const* last = rest;
  if (char const* slash = strrchr(rest, '/')) {
    m_directory = allocateCopy(rest, int(slash - rest) + 1);
    last = slash + 1;
  }
  if (char const* dot = strrchr(last, '.')) {
    m_basename = allocateCopy(last, int(dot - last));
    m_extension = allocateCopy(dot, int(strlen(dot)));
  } else if (*last) {
    m_basename = allocateCopy(last, int(strlen(last)));
  }
}

// Folds '.' and '..' components in one pass from left to right. A '..' that begins the path ends the pass,
// and one that ends the path stays, as do repeated slashes. After a removal the pass goes on where the
// removed text began, so 'a/b/../../c' becomes 'c'.
void PathName::fold(char* path) {
  size_t length = strlen(path);
  size_t i = 0;
  while (i < length) {
    bool componentStart = i == 0 || path[i - 1] == '/';
    if (componentStart && path[i] == '.' && path[i + 1] == '/') {
      // "./": drop it and its slash.
      memmove(path + i, path + i + 2, length - i - 1);
      length -= 2;
      continue;
    }
    if (componentStart && path[i] == '.' && path[i + 1] == '.' && path[i + 2] == '/') {
      if (i == 0) break;
      // Drop the component before the '..' (from the slash in front of it), its slash, "..", and "/".
      size_t start = i - 1;
      while (start > 0 && path[start - 1] != '/') --start;
      memmove(path + start, path + i + 3, length - (i + 3) + 1);
      length -= i + 3 - start;
      i = start;
      continue;
    }
    ++i;
  }
}

}  // namespace io
