#pragma once

#include <lang/Object.h>

#include <pthread.h>

namespace lang {

class FuncBase;
class Functor;

/// Runs a functor on a POSIX thread of its own, started by the constructor.
///
/// The thread works on its own clone of the functor and frees it when the work ends, so the Functor given to
/// the constructor may go at once. An exception that leaves the work ends the thread quietly.
/// With the join flag set, the destructor waits for the work to end; without it the thread runs on by itself
/// and its system resources are given back when it ends.
class Thread : public Object {
 public:
  /// Clones the functor's callable and starts the thread; throws lang::Exception "Creating thread failed"
  /// when the system cannot start one (nothing is then left allocated).
  Thread(Functor const& functor, bool join);
  /// Joins first when the join flag is set; otherwise lets the thread run on detached.
  ~Thread() override;

  /// Waits for the thread's work to end. Waiting again after that returns at once.
  void join();
  /// The thread's scheduling priority under its current policy (0 once the thread has been joined).
  int priority() const;
  /// Sets the scheduling priority, keeping the current policy; the system may refuse it silently.
  void setPriority(int priority);

  /// Pauses the calling thread for the given milliseconds; 0 returns at once.
  static void sleep(unsigned int milliseconds);
  /// Gives up the processor to another ready thread.
  static void yield();

  Thread(Thread const&) = delete;
  Thread& operator=(Thread const&) = delete;

 private:
  FuncBase** m_work;
  pthread_t m_thread;
  bool m_join;
  bool m_joined;

  void startThread();
  void closeThread();
  static void* run(void* cell);
};

}  // namespace lang
