/*
 * Passes writes to the wrapped stream and adds count to the total only after the wrapped write
 * returns.
 */
#include <io/FilterOutputStream.h>

namespace io {

FilterOutputStream::FilterOutputStream(OutputStream* out) : m_out(out), m_bytesWritten(0) {}

void FilterOutputStream::write(void const* data, int count) {
  m_out->write(data, count);
  m_bytesWritten += count;
}

lang::String FilterOutputStream::toString() const { return m_out->toString(); }

}  // namespace io
