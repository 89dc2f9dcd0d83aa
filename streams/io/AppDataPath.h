#pragma once

#include <lang/String.h>

namespace io {

/// The path of a save-data file: the io::PathName join of the save directory root and name. The name comes
/// from scripts, so one that would leave the directory (an absolute path, or a ".." component) is refused
/// with io::IOException before anything is opened.
lang::String AppData_resolvePath(lang::String const& root, lang::String const& name);

}  // namespace io
