/*
 * Wraps one POSIX recursive mutex in a reference-counted MutexImpl. Each Mutex holds a Ptr to it,
 * so copies and assigned Mutexes lock the same system mutex. The mutex is destroyed when the last
 * Mutex releases it.
 */
#include <lang/Mutex.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <pthread.h>

namespace lang {

/// The shared POSIX mutex of recursive type; destroyed with the last Mutex that refers to it.
class Mutex::MutexImpl : public Object {
 public:
  MutexImpl() {
    pthread_mutexattr_t attr;
    // If the attribute object cannot be created, no mutex is made and Exception is thrown.
    if (pthread_mutexattr_init(&attr) != 0) throwError(Exception(Format("Creating mutex failed")));
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int err = pthread_mutex_init(&m_mutex, &attr);
    // The attributes are destroyed before the result is checked, so they are released on both the
    // success and the failure path.
    pthread_mutexattr_destroy(&attr);
    if (err != 0) throwError(Exception(Format("Creating mutex failed")));
  }
  ~MutexImpl() override { pthread_mutex_destroy(&m_mutex); }

  pthread_mutex_t m_mutex;
};

Mutex::Mutex() : m_impl(new MutexImpl) {}

Mutex::Mutex(Mutex const& other) : m_impl(other.m_impl) {}

Mutex& Mutex::operator=(Mutex const& other) {
  m_impl = other.m_impl;
  return *this;
}

Mutex::~Mutex() {}

// The results of lock and unlock are ignored. Only tryLock reports whether the lock was taken.
void Mutex::lock() { pthread_mutex_lock(&m_impl->m_mutex); }

void Mutex::unlock() { pthread_mutex_unlock(&m_impl->m_mutex); }

bool Mutex::tryLock() { return pthread_mutex_trylock(&m_impl->m_mutex) == 0; }

}  // namespace lang
