#include <lang/Thread.h>

#include <lang/OutOfMemoryException.h>
#include <lang/Format.h>
#include <lang/Functor.h>
#include <lang/throwError.h>

#include <cxxabi.h>
#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <time.h>

namespace lang {

namespace {

/// Frees the thread's cell and its clone of the work on every way out of the thread entry.
struct WorkCell {
  FuncBase** cell;
  ~WorkCell() {
    delete *cell;
    free(cell);
  }
};

}  // namespace

Thread::Thread(Functor const& functor, bool join) : m_work(nullptr), m_thread(), m_join(join), m_joined(false) {
  m_work = static_cast<FuncBase**>(malloc(sizeof(FuncBase*)));
  if (!m_work) throw_OutOfMemoryException();
  *m_work = nullptr;
  try {
    *m_work = functor.func() ? functor.func()->clone() : nullptr;
  } catch (...) {
    free(m_work);
    throw;
  }
  startThread();
}

Thread::~Thread() {
  if (m_join) join();
  closeThread();
}

void Thread::startThread() {
  if (pthread_create(&m_thread, nullptr, run, m_work) != 0) {
    delete *m_work;
    free(m_work);
    throwError(Exception(Format("Creating thread failed")));
  }
}

void Thread::join() {
  if (m_joined) return;
  if (pthread_equal(m_thread, pthread_self())) {
    // The work itself let go of its Thread: it cannot wait for itself, so it ends detached.
    pthread_detach(m_thread);
  } else {
    pthread_join(m_thread, nullptr);
  }
  m_joined = true;
}

void Thread::closeThread() {
  // A thread nobody waits for must be detached, or its stack and record stay behind after it ends.
  if (!m_joined) {
    pthread_detach(m_thread);
    m_joined = true;
  }
}

int Thread::priority() const {
  if (m_joined) return 0;
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(m_thread, &policy, &param) != 0) return 0;
  return param.sched_priority;
}

void Thread::setPriority(int priority) {
  if (m_joined) return;
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(m_thread, &policy, &param) != 0) return;
  param.sched_priority = priority;
  pthread_setschedparam(m_thread, policy, &param);
}

void* Thread::run(void* cell) {
  WorkCell work{static_cast<FuncBase**>(cell)};
  try {
    if (*work.cell) (**work.cell)();
  } catch (abi::__forced_unwind&) {
    // Thread cancellation unwinds through here and must go on.
    throw;
  } catch (...) {
    // Whatever the work throws (lang::ThreadInterruptedException included) ends the thread quietly.
  }
  return nullptr;
}

void Thread::sleep(unsigned int milliseconds) {
  if (milliseconds == 0) return;
  timespec left;
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void Thread::yield() { sched_yield(); }

}  // namespace lang
