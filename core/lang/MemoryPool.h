#pragma once

#include <lang/Array.h>
#include <lang/Object.h>

namespace lang {

/// A compacting pool of movable blocks addressed by handles.
///
/// Each block sits in the pool's memory behind an 8-byte header (two ints: 1 and the block's size including
/// the header) at a multiple of 4. A block's address changes whenever the pool compacts or grows, so callers
/// keep the handle and look the address up again with get() after every allocate().
class MemoryPool : public Object {
 public:
  /// A pool of size bytes that may grow to maxSize bytes (0: no limit). The name is kept for diagnostics,
  /// cut to 31 characters.
  MemoryPool(int size, int maxSize, char const* name);
  ~MemoryPool() override;

  /// A new block of count bytes; returns its handle. Compacts and then grows the pool when needed; throws
  /// lang::OutOfMemoryException when the block does not fit within the maximum size.
  int allocate(int count);
  /// Frees the block of the handle, whose number may then be handed out again.
  void unalloc(int handle);
  /// Slides all live blocks to the start of the pool's memory; returns the number of handles.
  int compact();
  /// Enlarges the pool's memory to at least count bytes (and at least by half).
  void resize(int count);
  /// Number of live blocks.
  int blocksAllocated() const;
  /// Reports the pool's state to the diagnostics channel (silent in this configuration).
  void dump() const;

  /// The caller's bytes of the block of the handle (null for a freed handle).
  char* get(int handle) const { return m_handles[handle]; }
  /// Start of the pool's memory.
  char* data() const { return m_data.size() > 0 ? const_cast<char*>(&m_data[0]) : nullptr; }
  /// Size of the pool's memory in bytes.
  int dataSize() const { return m_data.size(); }
  /// End of the last block, relative to data().
  int used() const { return m_used; }
  /// The pool's name.
  char const* name() const { return m_name; }

 private:
  Array<char> m_data;
  Array<char*> m_handles;
  Array<int> m_freeHandles;
  int m_maxSize;
  int m_used;
  Array<int> m_order;
  char m_name[32];
};

}  // namespace lang
