#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace lang {

/// Recursive mutual-exclusion lock: the thread that holds it may lock it again and must unlock it as often as
/// it locked it. Copies share one lock, so a copied Mutex guards the same data as its original.
/// Use MutexLock to hold it for a scope, so that the lock is given back also when an exception leaves it.
class Mutex {
 public:
  class MutexImpl;

  /// Creates a new recursive lock; throws lang::Exception when the system refuses one.
  Mutex();
  /// Shares the other's lock.
  Mutex(Mutex const& other);
  /// Shares the other's lock from now on.
  Mutex& operator=(Mutex const& other);
  ~Mutex();

  /// Waits until the calling thread holds the lock (at once when it holds it already).
  void lock();
  /// Gives back one level of the calling thread's hold.
  void unlock();
  /// Takes the lock when no other thread holds it; true when taken. Never waits.
  bool tryLock();

 private:
  Ptr<MutexImpl> m_impl;
};

}  // namespace lang
