/*
 * Implements a handle-based block pool over one growable byte array. allocate() places each block
 * at the end of the used area behind its header, first compacting and then growing when space runs
 * short. unalloc() gives space back at once only for the last block; other holes stay until
 * compact() slides the live blocks down. Handles index m_handles, which holds each block's current
 * address. m_freeHandles keeps numbers for reuse, and m_order is scratch space shared by compact()
 * and resize().
 */
#include <lang/MemoryPool.h>

#include <lang/OutOfMemoryException.h>
#include <lang/Integer.h>
#include <lang/throwError.h>

#include <algorithm>
#include <stdint.h>
#include <string.h>

namespace lang {

namespace {

const int HEADER_SIZE = 8;

// Rounds up to a multiple of 4, for example 13 to 16 and 12 to 12.
int alignUp4(int n) { return (n + 3) & ~3; }

// Reads the header's size through memcpy, so the header needs no int alignment in memory.
int blockSize(char const* block) {
  int header[2];
  memcpy(header, block, sizeof(header));
  return header[1];
}

}  // namespace

// The name array is zero-initialised, so copying at most 31 bytes always leaves a terminator.
MemoryPool::MemoryPool(int size, int maxSize, char const* name) : m_maxSize(maxSize), m_used(0), m_name() {
  if (m_maxSize == 0) m_maxSize = Integer::MAX_VALUE;
  if (name) strncpy(m_name, name, sizeof(m_name) - 1);
  resize(size);
}

MemoryPool::~MemoryPool() {}

int MemoryPool::allocate(int count) {
  // Computed in 64 bits so that a count near the int maximum cannot overflow. The extra 4 bytes
  // cover the padding that aligning m_used may add.
  int64_t need = static_cast<int64_t>(count) + HEADER_SIZE + 4;
  if (m_data.size() < m_used + need) {
    compact();
    // The pool grows only when the block fits within m_maxSize. resize() enlarges by at least
    // half, so it may reserve more than needed.
    if (m_data.size() < m_used + need && m_used + need <= m_maxSize) resize(static_cast<int>(m_data.size() + need));
    if (m_data.size() < m_used + need) throw_OutOfMemoryException();
  }

  int handle;
  // The most recently freed handle number is handed out first.
  if (m_freeHandles.size() > 0) {
    handle = m_freeHandles[m_freeHandles.size() - 1];
    m_freeHandles.resize(m_freeHandles.size() - 1, 0);
  } else {
    handle = m_handles.size();
    m_handles.add(nullptr);
  }

  m_used = alignUp4(m_used);
  char* block = data() + m_used;
  int header[2] = {1, count + HEADER_SIZE};
  memcpy(block, header, sizeof(header));
  m_handles[handle] = block + HEADER_SIZE;
  m_used += count + HEADER_SIZE;
  return handle;
}

void MemoryPool::unalloc(int handle) {
  char* block = m_handles[handle] - HEADER_SIZE;
  int start = static_cast<int>(block - data());
  // Space is returned only when this block ends where the used area ends, after rounding both. For
  // example, a block starting at 12 with size 13 ends at 25; if m_used is 25, both round to 28, so
  // m_used drops back to 12.
  if (alignUp4(start + blockSize(block)) == alignUp4(m_used)) m_used = start;
  m_freeHandles.add(handle);
  m_handles[handle] = nullptr;
}

int MemoryPool::compact() {
  int count = m_handles.size();
  m_order.resize(count, 0);
  for (int i = 0; i < count; ++i) m_order[i] = i;
  if (count > 0) {
    // Handles are sorted by block address, with freed (null) handles first. Blocks are then moved
    // in address order.
    std::sort(&m_order[0], &m_order[0] + count, [this](int a, int b) {
      return reinterpret_cast<uintptr_t>(m_handles[a]) < reinterpret_cast<uintptr_t>(m_handles[b]);
    });
  }

  m_used = 0;
  for (int i = 0; i < count; ++i) {
    int handle = m_order[i];
    if (!m_handles[handle]) continue;
    m_used = alignUp4(m_used);
    char* block = m_handles[handle] - HEADER_SIZE;
    int size = blockSize(block);
    // memmove is needed because a block can overlap its new place. In address order, each
    // destination lies at or below its source, so no unmoved block is overwritten.
    memmove(data() + m_used, block, size);
    m_handles[handle] = data() + m_used + HEADER_SIZE;
    m_used += size;
  }
  return count;
}

void MemoryPool::resize(int count) {
  int oldSize = m_data.size();
  // The new size is 1.5 times the old one, rounded up to a multiple of 16, unless count is larger.
  // For example, 100 gives 150 + 15 = 165, which rounds to 160.
  int newSize = std::max(static_cast<int>((static_cast<int64_t>(oldSize) * 3 / 2 + 15) & ~int64_t(15)), count);

  int handles = m_handles.size();
  m_order.resize(handles, 0);
  // Blocks are stored as offsets before the array is resized, because its storage may move.
  // Afterwards the addresses are rebuilt from the offsets.
  for (int i = 0; i < handles; ++i) m_order[i] = m_handles[i] ? static_cast<int>(m_handles[i] - data()) : -1;

  m_data.resize(newSize, 0);

  for (int i = 0; i < handles; ++i) m_handles[i] = m_order[i] >= 0 ? data() + m_order[i] : nullptr;
}

int MemoryPool::blocksAllocated() const { return m_handles.size() - m_freeHandles.size(); }

void MemoryPool::dump() const {}

}  // namespace lang
