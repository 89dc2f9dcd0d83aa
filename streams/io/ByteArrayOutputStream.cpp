/*
 * Appends bytes to an array that is either the stream's own or lent by the caller; m_callerArray
 * decides whether the destructor frees it.
 */
#include <io/ByteArrayOutputStream.h>

#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <stdint.h>
#include <string.h>

namespace io {

ByteArrayOutputStream::ByteArrayOutputStream(int reserve)
    : m_array(new lang::Array<unsigned char>), m_callerArray(false) {
  if (reserve > 0) {
    // Growing and then shrinking to zero leaves storage for the reserve while the size starts at
    // 0; a reserve of 10 makes room for 32.
    m_array->resize(reserve > 32 ? reserve : 32, 0);
    m_array->resize(0, 0);
  }
}

ByteArrayOutputStream::ByteArrayOutputStream(lang::Array<unsigned char>* array) : m_array(array), m_callerArray(true) {
  m_array->resize(0, 0);
}

ByteArrayOutputStream::~ByteArrayOutputStream() {
  if (!m_callerArray) delete m_array;
}

void ByteArrayOutputStream::write(void const* data, int count) {
  if (count <= 0) return;
  // A size near INT32_MAX plus count is caught here before it could overflow the int.
  int64_t newSize = static_cast<int64_t>(m_array->size()) + count;
  if (newSize > INT32_MAX) lang::throw_OutOfMemoryException();
  int at = m_array->size();
  m_array->resize(static_cast<int>(newSize), 0);
  memcpy(&(*m_array)[at], data, count);
}

lang::String ByteArrayOutputStream::toString() const { return lang::String("ByteArrayOutputStream"); }

void ByteArrayOutputStream::reset() { m_array->resize(0, 0); }

}  // namespace io
