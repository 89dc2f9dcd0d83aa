#pragma once

#include <lang/Mutex.h>

namespace lang {

/// Holds a Mutex from construction to the end of the scope, also when an exception leaves the scope.
class MutexLock {
 public:
  /// Locks the mutex; it must outlive this object.
  explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
  /// Unlocks the mutex.
  ~MutexLock() { m_mutex.unlock(); }

  MutexLock(MutexLock const&) = delete;
  MutexLock& operator=(MutexLock const&) = delete;

 private:
  Mutex& m_mutex;
};

}  // namespace lang
