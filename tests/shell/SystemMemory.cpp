// The suite's C++ allocations (operator new) take their memory through the system-call table, as the
// interpreter's and the arrays' memory does, so that the memory faults of testsupport::SystemFaults refuse them
// too: operator new then throws std::bad_alloc, as it does when the system's memory has run out. Without faults
// in force the table's call is the system's realloc(3), and the blocks go back with free(3).
#include <lang/SystemCalls.h>

#include <cstdlib>
#include <new>

namespace {

void* allocate(std::size_t size) noexcept {
  return lang::SystemCalls::current().reallocate(nullptr, size != 0 ? size : 1);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
