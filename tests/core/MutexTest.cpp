// lang::Mutex is recursive, shared between its copies, and excludes other threads; lang::MutexLock gives it
// back when an exception leaves the scope.
#include <gtest/gtest.h>

#include "core/LambdaFunctor.h"

#include <lang/Mutex.h>
#include <lang/MutexLock.h>
#include <lang/Thread.h>

#include <atomic>
#include <stdexcept>

using lang::Mutex;
using lang::MutexLock;
using lang::Thread;
using testing_support::lambdaFunctor;

namespace {

template <class F>
void runOnOtherThread(F f) {
  Thread thread(lambdaFunctor(f), true);
}

// True when another thread can take the mutex at this moment (it gives it back at once).
bool freeForOtherThread(Mutex& mutex) {
  bool taken = false;
  runOnOtherThread([&mutex, &taken] {
    taken = mutex.tryLock();
    if (taken) mutex.unlock();
  });
  return taken;
}

TEST(Mutex, OwnerLocksTwiceAndOtherThreadsWaitUntilBothUnlocks) {
  Mutex mutex;
  mutex.lock();
  EXPECT_TRUE(mutex.tryLock());  // the owner again: a third level
  mutex.unlock();
  mutex.lock();
  EXPECT_FALSE(freeForOtherThread(mutex));
  mutex.unlock();
  EXPECT_FALSE(freeForOtherThread(mutex));
  mutex.unlock();
  EXPECT_TRUE(freeForOtherThread(mutex));
}

TEST(Mutex, CopiesShareOneLock) {
  Mutex original;
  Mutex copy(original);
  Mutex assigned;
  assigned = original;
  copy.lock();
  EXPECT_FALSE(freeForOtherThread(original));
  EXPECT_FALSE(freeForOtherThread(assigned));
  copy.unlock();
  EXPECT_TRUE(freeForOtherThread(original));
  Mutex separate;
  separate.lock();
  EXPECT_TRUE(freeForOtherThread(original));
  separate.unlock();
}

TEST(Mutex, LockWaitsForTheOtherThreadToUnlock) {
  Mutex mutex;
  std::atomic<int> step(0);
  mutex.lock();
  Thread waiter(lambdaFunctor([&] {
                  step = 1;
                  mutex.lock();  // blocks until the main thread unlocks
                  step = 3;
                  mutex.unlock();
                }),
                true);
  while (step.load() != 1) Thread::yield();
  Thread::sleep(20);
  EXPECT_EQ(step.load(), 1);  // still waiting for the lock
  step = 2;
  mutex.unlock();
  waiter.join();
  EXPECT_EQ(step.load(), 3);
}

TEST(Mutex, KeepsCountersExactUnderTwoThreads) {
  Mutex mutex;
  long counter = 0;  // plain, not atomic: only the mutex keeps the increments apart
  auto work = [&mutex, &counter] {
    for (int i = 0; i < 20000; ++i) {
      MutexLock hold(mutex);
      MutexLock again(mutex);  // recursive locking on the same thread
      ++counter;
    }
  };
  {
    Thread a(lambdaFunctor(work), true);
    Thread b(lambdaFunctor(work), true);
  }
  EXPECT_EQ(counter, 40000);
}

TEST(Mutex, ScopedLockGivesBackWhenAnExceptionLeaves) {
  Mutex mutex;
  try {
    MutexLock hold(mutex);
    throw std::runtime_error("leaves the critical section");
  } catch (std::runtime_error const&) {
  }
  EXPECT_TRUE(freeForOtherThread(mutex));
}

}  // namespace
