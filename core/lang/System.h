#pragma once

#include <stdint.h>

namespace lang {

/// Wall-clock time of day. Not monotonic: a change of the system clock moves it.
class System {
 public:
  /// Milliseconds since the epoch: seconds x 1000 + microseconds / 1000.
  static int64_t currentTimeMillis();
  /// Microseconds since the epoch: seconds x 1000000 + microseconds.
  static int64_t currentTimeMicros();
};

}  // namespace lang
