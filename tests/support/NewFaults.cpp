// The C++ library's operator new and new[] of a test executable, replaced so that testsupport::SystemFaults can
// refuse one (Faults::failNew, failNewsAbove) as the system refuses memory: the refused one throws
// std::bad_alloc, or answers null where it may not throw. Every other goes on to the operator new that would have
// served it (the sanitizer's in the test build, the C++ library's otherwise), which also frees it, so that the
// sanitizer still tells each new from its delete.

#include <dlfcn.h>
#include <support/SystemFaults.h>

#include <cstdlib>
#include <new>

namespace {

template <class Operator>
Operator next(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (!found) std::abort();
  return reinterpret_cast<Operator>(found);
}

using Throwing = void* (*)(std::size_t);
using NoThrow = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

}  // namespace

void* operator new(std::size_t size) {
  static const Throwing served = next<Throwing>("_Znwm");
  if (testsupport::SystemFaults::refusesNew(size)) throw std::bad_alloc();
  return served(size);
}

void* operator new[](std::size_t size) {
  static const Throwing served = next<Throwing>("_Znam");
  if (testsupport::SystemFaults::refusesNew(size)) throw std::bad_alloc();
  return served(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  static const NoThrow served = next<NoThrow>("_ZnwmRKSt9nothrow_t");
  if (testsupport::SystemFaults::refusesNew(size)) return nullptr;
  return served(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  static const NoThrow served = next<NoThrow>("_ZnamRKSt9nothrow_t");
  if (testsupport::SystemFaults::refusesNew(size)) return nullptr;
  return served(size, tag);
}
