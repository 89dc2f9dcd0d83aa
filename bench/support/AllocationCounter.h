// Counts the heap allocations of the benchmark executable at the allocator: malloc, calloc, realloc, the
// aligned forms and the global operators new are replaced in AllocationCounter.cpp, and each call is charged
// to the shared object that made it, so that the GL driver's own allocations (Mesa and the LLVM it compiles
// shaders with) are told apart from everything else's: the engine's, Lua's, Box2D's, SDL's and libc's.
#pragma once

namespace benchsupport {

/// Allocator calls (each malloc, calloc, realloc to a non-zero size, aligned allocation and operator new) made
/// since the program started by code outside the GL driver, on any thread.
long allocations();
/// Allocator calls made by the GL driver's libraries since the program started.
long driverAllocations();

}  // namespace benchsupport
