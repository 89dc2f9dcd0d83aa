#include <fcntl.h>
#include <io/AppDataRoot.h>
#include <io/PathName.h>

namespace io {

namespace {

/// The one save directory; made on first use, so that it is there whenever it is asked for.
AppDataRoot& theRoot() {
  static AppDataRoot root;
  return root;
}

}  // namespace

AppDataRoot const& AppDataRoot::current() { return theRoot(); }

void AppDataRoot::set(lang::String const& path, int directory) {
  theRoot().m_path = path;
  theRoot().m_directory = directory;
}

void AppDataRoot::reset() { set(lang::String(), -1); }

AppDataPlace AppDataRoot::place(lang::String const& name) const {
  lang::String path = AppData_resolvePath(m_path, name);
  if (m_directory < 0) return AppDataPlace{AT_FDCWD, path, path};
  return AppDataPlace{m_directory, PathName(name).fullPath(), path};
}

}  // namespace io
