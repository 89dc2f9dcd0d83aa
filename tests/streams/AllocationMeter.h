#pragma once

// The most heap memory the process holds above a starting point, from AddressSanitizer's allocation hooks.
// In a build without AddressSanitizer the meter is unavailable and measures nothing.

#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));

namespace alloctest {

struct MeterState {
  bool on = false;
  long long held = 0;
  long long peak = 0;
};

inline MeterState& meterState() {
  static MeterState state;
  return state;
}

inline void onMalloc(const volatile void*, size_t size) {
  MeterState& s = meterState();
  if (!s.on) return;
  s.held += static_cast<long long>(size);
  if (s.held > s.peak) s.peak = s.held;
}

inline void onFree(const volatile void* p) {
  MeterState& s = meterState();
  if (s.on && p) s.held -= static_cast<long long>(__sanitizer_get_allocated_size(p));
}

/// Measures from construction to destruction (not nested, one thread).
class AllocationMeter {
 public:
  AllocationMeter() {
    static bool installed = available() && __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    MeterState& s = meterState();
    s.held = s.peak = 0;
    s.on = installed;
  }
  ~AllocationMeter() { meterState().on = false; }
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  /// Whether this build can measure.
  static bool available() { return __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size; }
  /// The most bytes held at once above the start (blocks freed that were allocated before the start can make
  /// the running count dip below 0; they do not lower the peak).
  long long peak() const { return meterState().peak; }
};

}  // namespace alloctest
