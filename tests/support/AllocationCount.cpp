#include <support/AllocationCount.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __asan_get_alloc_stack(void* address, void** trace, size_t size, int* threadId);
#endif

namespace {

// The shared objects of the GL driver: the GLES and EGL dispatchers, Mesa's drivers and what only they load (the
// same list as the benchmarks' allocation counter).
const char* const DRIVER_OBJECTS[] = {"libGLESv2", "libGLESv1", "libEGL", "libGLdispatch", "libglapi", "libgallium",
                                      "_dri.so",   "libLLVM",   "libdrm", "libgbm",        "libelf",   "libsensors"};

// The executable segments of the driver's objects, taken when counting starts: walking the loaded objects takes
// the loader's lock, which the allocator hook must not.
struct DriverCode {
  static constexpr int CAPACITY = 64;
  int count = 0;
  std::uintptr_t begin[CAPACITY];
  std::uintptr_t end[CAPACITY];

  bool contains(std::uintptr_t at) const {
    for (int i = 0; i < count; ++i)
      if (at >= begin[i] && at < end[i]) return true;
    return false;
  }
};

DriverCode s_driver;
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

int addDriverSegments(dl_phdr_info* info, size_t, void*) {
  if (!info->dlpi_name) return 0;
  bool driver = false;
  for (const char* part : DRIVER_OBJECTS) driver = driver || std::strstr(info->dlpi_name, part) != nullptr;
  for (int i = 0; driver && i < info->dlpi_phnum && s_driver.count < DriverCode::CAPACITY; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
    s_driver.begin[s_driver.count] = info->dlpi_addr + header.p_vaddr;
    s_driver.end[s_driver.count] = s_driver.begin[s_driver.count] + header.p_memsz;
    ++s_driver.count;
  }
  return 0;
}

// Whether the GL driver made the allocation: the caller of the allocator (the second frame of the stack the
// sanitizer recorded for the block, the first being its own allocator) lies in the driver's code.
bool byDriver(const volatile void* block) {
#ifdef __SANITIZE_ADDRESS__
  void* trace[2] = {nullptr, nullptr};
  int thread = 0;
  return __asan_get_alloc_stack(const_cast<void*>(block), trace, 2, &thread) == 2 &&
         s_driver.contains(reinterpret_cast<std::uintptr_t>(trace[1]));
#else
  (void)block;
  return false;
#endif
}

}  // namespace

namespace testsupport {

bool startCountingAllocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
      [](const volatile void* block, size_t) {
        if (t_counting && !byDriver(block)) ++t_allocations;
      },
      [](const volatile void*) {});
  if (!installed) return false;
  s_driver.count = 0;
  dl_iterate_phdr(addDriverSegments, nullptr);
  t_allocations = 0;
  t_counting = true;
  return true;
}

long stopCountingAllocations() {
  if (!t_counting) return -1;
  t_counting = false;
  return t_allocations;
}

}  // namespace testsupport

#else

namespace testsupport {

bool startCountingAllocations() { return false; }
long stopCountingAllocations() { return -1; }

}  // namespace testsupport

#endif

namespace testsupport {

long allocationsDuring(const std::function<void()>& work) {
  if (!startCountingAllocations()) return -1;
  work();
  return stopCountingAllocations();
}

}  // namespace testsupport
