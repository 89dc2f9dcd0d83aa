/*
 * Reads the wall clock with gettimeofday and scales its seconds and microseconds into 64-bit
 * milliseconds or microseconds since the epoch.
 */
#include <lang/System.h>

#include <sys/time.h>

namespace lang {

int64_t System::currentTimeMillis() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64_t System::currentTimeMicros() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

}  // namespace lang
