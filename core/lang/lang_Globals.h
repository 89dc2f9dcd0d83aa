#pragma once

namespace lang {

/// The core library's process-wide scratch heap, kept in slot 1 of lang::GlobalStorage and created on first
/// use. lang::ByteTempBuffer takes its buffers from the top of it and gives them back in reverse order.
/// Used from the main thread only; it has no lock.
class lang_Globals {
 public:
  /// Size of the heap that init() creates, in bytes.
  static const int DEFAULT_HEAP_SIZE = 65536;
  /// Number of records: buffers alive plus freed ones still waiting below a live one.
  static const int MAX_SLOTS = 32;

  /// Allocates a heap of the given size; throws lang::OutOfMemoryException when that fails.
  explicit lang_Globals(int size);
  ~lang_Globals();

  /// Replaces the heap in slot 1 by a new one of DEFAULT_HEAP_SIZE bytes and returns it.
  static lang_Globals* init();
  /// Replaces the heap in slot 1 by a new one of the given size and returns it.
  static lang_Globals* init(int size);
  /// Deletes the heap in slot 1, if any, and clears the slot.
  static void cleanup();
  /// The heap in slot 1, created by init() when the slot is empty.
  static lang_Globals* get();

  /// Carves size bytes (already a multiple of 16) from the top and records them in the next slot. Returns
  /// false, and changes nothing, when the bytes or the records would run out.
  bool take(int size, char** pointer, int* slot);
  /// Marks the buffer in the slot free and reclaims every free record at the top. A buffer of another heap
  /// (this one replaced the heap it came from) or a slot that does not hold the pointer is left alone.
  void giveBack(unsigned int heapSerial, int slot, char const* pointer);

  /// Number that tells this heap apart from every heap created before it in the process.
  unsigned int serial() const { return m_serial; }

  /// First byte of the heap.
  char* heap() const { return m_heap; }
  /// Bytes handed out from the heap's start, including freed ones waiting below a live buffer.
  int top() const { return m_top; }
  /// Size of the heap in bytes.
  int size() const { return m_size; }
  /// Records in use.
  int slotCount() const { return m_slotCount; }

  lang_Globals(lang_Globals const&) = delete;
  lang_Globals& operator=(lang_Globals const&) = delete;

 private:
  struct Slot {
    char* pointer;
    int size;
  };

  char* m_heap;
  int m_top;
  int m_size;
  Slot m_slots[MAX_SLOTS];
  int m_slotCount;
  unsigned int m_serial;
};

}  // namespace lang
