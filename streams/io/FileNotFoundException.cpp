/*
 * Both constructors pass straight to IOException, so systemError stays 0.
 */
#include <io/FileNotFoundException.h>

namespace io {

FileNotFoundException::FileNotFoundException() {}

FileNotFoundException::FileNotFoundException(lang::Format const& message) : IOException(message) {}

}  // namespace io
