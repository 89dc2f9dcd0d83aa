#include <lang/ByteTempBuffer.h>

#include <lang/OutOfMemoryException.h>
#include <lang/lang_Globals.h>
#include <lang/throwError.h>

#include <stdint.h>
#include <stdlib.h>

namespace lang {

ByteTempBuffer::ByteTempBuffer() : m_pointer(nullptr), m_size(0), m_slot(0), m_heapSerial(0) {}

ByteTempBuffer::ByteTempBuffer(int n) : m_pointer(nullptr), m_size(0), m_slot(-1), m_heapSerial(0) {
  lang_Globals* globals = lang_Globals::get();
  m_heapSerial = globals->serial();
  int64_t rounded = (static_cast<int64_t>(n > 0 ? n : 0) + 15) & ~int64_t(15);
  if (rounded > 0x7FFFFFF0) throw_OutOfMemoryException();
  m_size = static_cast<int>(rounded);
  if (globals->take(m_size, &m_pointer, &m_slot)) return;
  // Too big for what is left of the scratch heap, or out of records: the general allocator serves it.
  m_slot = -1;
  m_pointer = static_cast<char*>(malloc(m_size > 0 ? m_size : 1));
  if (!m_pointer) throw_OutOfMemoryException();
}

ByteTempBuffer::~ByteTempBuffer() {
  if (!m_pointer) return;
  if (m_slot < 0) {
    free(m_pointer);
    return;
  }
  lang_Globals::get()->giveBack(m_heapSerial, m_slot, m_pointer);
}

}  // namespace lang
