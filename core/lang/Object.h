#pragma once

#include <atomic>

namespace lang {

/// Base of every reference-counted engine object. The count lives inside the object; the object deletes
/// itself through its virtual destructor when the last lang::Ptr lets go. Objects that never meet a
/// lang::Ptr (members, locals) are never deleted by the count.
///
/// The count is atomic so that objects may be shared with the audio thread; a count is never copied.
class Object {
 public:
  /// A new object has the count 0.
  Object() : m_refs(0) {}
  /// The copy starts with the count 0, whatever the source's count is.
  Object(const Object&) : m_refs(0) {}
  /// Assignment leaves both counts unchanged.
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() {}

  /// Takes one more reference.
  void addReference() const { m_refs.fetch_add(1, std::memory_order_relaxed); }

  /// Drops one reference; deletes the object when the count reaches 0.
  void release() const {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  /// The current count (for tests and diagnostics).
  int references() const { return m_refs.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<int> m_refs;
};

}  // namespace lang
