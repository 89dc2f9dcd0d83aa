/*
 * Runs a stack-like scratch heap: one malloc'd block handed out from the bottom up, with a fixed
 * table of slot records. take carves buffers at the top, and giveBack lowers the top only once the
 * topmost records are all free. Each heap gets a serial from a process-wide counter, so releases
 * aimed at a heap that init has since replaced are ignored.
 */
#include <lang/lang_Globals.h>

#include <lang/OutOfMemoryException.h>
#include <lang/GlobalStorage.h>
#include <lang/throwError.h>

#include <stdlib.h>

namespace lang {

namespace {
unsigned int heapsCreated = 0;
}

lang_Globals::lang_Globals(int size)
    : m_heap(nullptr), m_top(0), m_size(size), m_slots(), m_slotCount(0), m_serial(++heapsCreated) {
  // Asking for at least one byte keeps a size of 0 from looking like a failed allocation.
  m_heap = static_cast<char*>(malloc(size > 0 ? size : 1));
  if (!m_heap) throw_OutOfMemoryException();
}

lang_Globals::~lang_Globals() { free(m_heap); }

lang_Globals* lang_Globals::init() { return init(DEFAULT_HEAP_SIZE); }

lang_Globals* lang_Globals::init(int size) {
  cleanup();
  lang_Globals* globals = new lang_Globals(size);
  GlobalStorage::sm_instance.langGlobals = globals;
  return globals;
}

void lang_Globals::cleanup() {
  delete static_cast<lang_Globals*>(GlobalStorage::sm_instance.langGlobals);
  GlobalStorage::sm_instance.langGlobals = nullptr;
}

lang_Globals* lang_Globals::get() {
  lang_Globals* globals = static_cast<lang_Globals*>(GlobalStorage::sm_instance.langGlobals);
  return globals ? globals : init();
}

bool lang_Globals::take(int size, char** pointer, int* slot) {
  if (m_slotCount >= MAX_SLOTS || size < 0 || size > m_size - m_top) return false;
  *pointer = m_heap + m_top;
  m_top += size;
  *slot = m_slotCount++;
  m_slots[*slot].pointer = *pointer;
  m_slots[*slot].size = size;
  return true;
}

void lang_Globals::giveBack(unsigned int heapSerial, int slot, char const* pointer) {
  if (heapSerial != m_serial || slot < 0 || slot >= m_slotCount || m_slots[slot].pointer != pointer) return;
  m_slots[slot].pointer = nullptr;
  // With slots 0, 1 and 2 live, freeing 1 only clears it; freeing 2 afterwards pops slots 2 and 1
  // and lowers the top by both their sizes.
  if (slot != m_slotCount - 1) return;
  while (m_slotCount > 0 && !m_slots[m_slotCount - 1].pointer) {
    --m_slotCount;
    m_top -= m_slots[m_slotCount].size;
  }
}

}  // namespace lang
