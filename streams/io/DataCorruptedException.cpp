/*
 * Constructors only; the message form goes straight to IOException.
 */
#include <io/DataCorruptedException.h>

namespace io {

DataCorruptedException::DataCorruptedException() {}

DataCorruptedException::DataCorruptedException(lang::Format const& message) : IOException(message) {}

}  // namespace io
