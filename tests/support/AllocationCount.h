#pragma once

// Counts heap allocations in the sanitized test build, through the sanitizer's allocator hooks (the sanitizer
// replaces malloc and operator new, so a test cannot count them by replacing them itself; the operator new of
// NewFaults.cpp passes every allocation on to the sanitizer's). Only the calling thread's
// allocations count, and under AddressSanitizer not those whose caller lies in the GL driver's shared objects
// (Mesa and the LLVM it compiles shaders with), which allocate on the thread that draws.

#include <functional>

namespace testsupport {

/// Starts counting on the calling thread; false in a build without the sanitizer's allocator.
bool startCountingAllocations();
/// Stops counting; answers the allocations since startCountingAllocations, -1 when nothing was counted.
long stopCountingAllocations();
/// The allocations that work makes on the calling thread; -1 in a build without the sanitizer's allocator.
long allocationsDuring(const std::function<void()>& work);

}  // namespace testsupport
