// Counts the heap allocations of the benchmark executable: the global operators new and delete are replaced
// in AllocationCounter.cpp.
#pragma once

namespace benchsupport {

/// Heap allocations made through operator new (all forms) since the program started.
long allocations();

}  // namespace benchsupport
