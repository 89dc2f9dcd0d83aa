// lang::Thread runs its own clone of a functor, joins on destruction when asked, swallows what the body throws
// and leaves nothing behind when nobody joins it; lang::Thread::sleep and the lang::System clocks.
#include <gtest/gtest.h>

#include "core/LambdaFunctor.h"

#include <lang/Exception.h>
#include <lang/Functor.h>
#include <lang/Ptr.h>
#include <lang/System.h>
#include <lang/Thread.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/throwError.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

using lang::Functor;
using lang::Thread;
using testing_support::lambdaFunctor;

namespace {

// Waits (without a time limit of its own: ctest's time-out catches a hang) until the condition holds.
template <class F>
void waitUntil(F condition) {
  while (!condition()) Thread::sleep(1);
}

// A thread body that counts the copies of itself alive, so the test sees when the thread freed its clone.
class CountedWork : public lang::FuncBase {
 public:
  static std::atomic<int> alive;
  enum Ending { RETURN, THROW_EXCEPTION, THROW_INTERRUPTED, THROW_INT };

  CountedWork(Ending ending, std::atomic<bool>* started, std::atomic<bool>* release)
      : m_ending(ending), m_started(started), m_release(release) {
    ++alive;
  }
  ~CountedWork() override { --alive; }
  lang::FuncBase* clone() const override { return new CountedWork(m_ending, m_started, m_release); }

  void operator()() override {
    *m_started = true;
    waitUntil([this] { return m_release->load(); });
    switch (m_ending) {
      case RETURN:
        return;
      case THROW_EXCEPTION:
        lang::throwError(lang::Exception(lang::Format("body failed {0}", 1)));
      case THROW_INTERRUPTED:
        lang::throwError(lang::ThreadInterruptedException());
      case THROW_INT:
        throw 42;
    }
  }

 private:
  Ending m_ending;
  std::atomic<bool>* m_started;
  std::atomic<bool>* m_release;
};

std::atomic<int> CountedWork::alive(0);

TEST(Thread, JoiningDestructorWaitsForTheBody) {
  std::atomic<bool> done(false);
  {
    Thread thread(lambdaFunctor([&done] {
                    Thread::sleep(30);
                    done = true;
                  }),
                  true);
  }
  EXPECT_TRUE(done.load());
}

TEST(Thread, RunsItsOwnCloneSoTheFunctorMayGoAtOnce) {
  std::atomic<bool> started(false), release(false);
  {
    Functor work(new CountedWork(CountedWork::RETURN, &started, &release));
    Thread thread(work, true);
    EXPECT_EQ(CountedWork::alive.load(), 2);  // the caller's and the thread's
    waitUntil([&] { return started.load(); });
    release = true;
  }
  EXPECT_EQ(CountedWork::alive.load(), 0);
}

TEST(Thread, ExplicitJoinThenDestructorJoinsOnlyOnce) {
  std::atomic<int> runs(0);
  Thread thread(lambdaFunctor([&runs] { ++runs; }), true);
  thread.join();
  EXPECT_EQ(runs.load(), 1);
  thread.join();
  EXPECT_EQ(thread.priority(), 0);  // nothing left to ask once joined
}

TEST(Thread, WhateverTheBodyThrowsEndsOnlyItsThread) {
  for (CountedWork::Ending ending :
       {CountedWork::THROW_EXCEPTION, CountedWork::THROW_INTERRUPTED, CountedWork::THROW_INT}) {
    std::atomic<bool> started(false), release(true);
    { Thread thread(Functor(new CountedWork(ending, &started, &release)), true); }
    EXPECT_TRUE(started.load()) << ending;
    EXPECT_EQ(CountedWork::alive.load(), 0) << ending;
  }
}

TEST(Thread, UnjoinedThreadRunsOnAndFreesItsWork) {
  std::atomic<bool> started(false), release(false);
  { Thread thread(Functor(new CountedWork(CountedWork::RETURN, &started, &release)), false); }
  // The object is gone; the thread still runs.
  waitUntil([&] { return started.load(); });
  EXPECT_EQ(CountedWork::alive.load(), 1);
  release = true;
  waitUntil([] { return CountedWork::alive.load() == 0; });
}

long virtualMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 7, "VmSize:") == 0) return std::stol(line.substr(7));
  }
  return -1;
}

TEST(Thread, UnjoinedThreadsGiveTheirStacksBack) {
  // An ended thread that nobody joins or detaches keeps its whole stack mapped for the rest of the process.
  pthread_attr_t attr;
  size_t stackSize = 0;
  ASSERT_EQ(pthread_getattr_default_np(&attr), 0);
  pthread_attr_getstacksize(&attr, &stackSize);
  pthread_attr_destroy(&attr);

  const int threads = 64;
  long before = virtualMemoryKb();
  for (int i = 0; i < threads; ++i) {
    std::atomic<bool> done(false);
    {
      Thread thread(lambdaFunctor([&done] { done = true; }), false);
    }
    waitUntil([&] { return done.load(); });
    Thread::sleep(1);
  }
  long grown = virtualMemoryKb() - before;
  EXPECT_LT(grown, long(stackSize / 1024) * threads / 4) << "kB kept after " << threads << " threads";
}

TEST(Thread, BodyMayDropTheLastReferenceToItsOwnJoiningThread) {
  lang::Ptr<Thread> holder;
  std::atomic<bool> stored(false), dropped(false);
  holder = new Thread(lambdaFunctor([&] {
                        waitUntil([&] { return stored.load(); });
                        holder = nullptr;  // runs the destructor on this very thread
                        dropped = true;
                      }),
                      true);
  stored = true;
  waitUntil([&] { return dropped.load(); });
  EXPECT_EQ(holder.ptr(), nullptr);
}

TEST(Thread, PriorityFollowsTheSchedulingPolicy) {
  std::atomic<bool> release(false);
  Thread thread(lambdaFunctor([&release] { waitUntil([&] { return release.load(); }); }), true);
  // Threads start under the normal time-sharing policy, whose only priority is 0; asking for another one is
  // refused by the system and changes nothing.
  EXPECT_EQ(thread.priority(), 0);
  thread.setPriority(0);
  EXPECT_EQ(thread.priority(), 0);
  thread.setPriority(10);
  EXPECT_EQ(thread.priority(), 0);
  release = true;
}

TEST(ThreadTime, SleepLastsAtLeastTheRequestedTime) {
  for (unsigned int ms : {0u, 10u, 25u}) {
    auto start = std::chrono::steady_clock::now();
    Thread::sleep(ms);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(ms)) << ms;
  }
}

TEST(ThreadTime, MillisAndMicrosReadTheSameWallClock) {
  int64_t millisBefore = lang::System::currentTimeMillis();
  int64_t micros = lang::System::currentTimeMicros();
  int64_t millisAfter = lang::System::currentTimeMillis();
  EXPECT_LE(millisBefore, micros / 1000);
  EXPECT_LE(micros / 1000, millisAfter);

  // Wall-clock time since the epoch, as the standard library reads it.
  int64_t reference =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  EXPECT_NEAR(double(lang::System::currentTimeMicros()), double(reference), 1e6);
}

}  // namespace
