/*
 * An exception is built without a message, with a message, or with a message plus the failed
 * call's error number; systemError is 0 otherwise.
 */
#include <io/IOException.h>

namespace io {

IOException::IOException() : m_systemError(0) {}

IOException::IOException(lang::Format const& message) : lang::Exception(message), m_systemError(0) {}

IOException::IOException(lang::Format const& message, int systemError)
    : lang::Exception(message), m_systemError(systemError) {}

}  // namespace io
