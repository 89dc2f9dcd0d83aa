// The allocator of the benchmark executables: glibc's, reached through its __libc_ entry points, with every
// call counted and charged by its return address to the code segment it came from. The table of code
// segments is rebuilt outside the allocator (when a count is read and objects were loaded since), since
// walking the loaded objects allocates and takes the loader's lock; until then a call from an object loaded
// meanwhile counts as outside the driver.
#include "support/AllocationCounter.h"

#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

// The shared objects of the GL driver: the GLES and EGL dispatchers, Mesa's drivers and what only they load.
const char* const DRIVER_OBJECTS[] = {"libGLESv2", "libGLESv1", "libEGL", "libGLdispatch", "libglapi", "libgallium",
                                      "_dri.so",   "libLLVM",   "libdrm", "libgbm",        "libelf",   "libsensors"};

struct Segment {
  std::uintptr_t begin;
  std::uintptr_t end;
  bool driver;
};

struct SegmentTable {
  static constexpr int CAPACITY = 512;
  int count = 0;
  Segment segments[CAPACITY];
};

std::atomic<long> s_allocations{0};
std::atomic<long> s_driverAllocations{0};
// Published once complete and never freed: a thread may still be reading the previous one.
std::atomic<const SegmentTable*> s_segments{nullptr};
unsigned long long s_loadsSeen = ~0ull;

bool isDriver(const char* name) {
  for (const char* part : DRIVER_OBJECTS)
    if (std::strstr(name, part)) return true;
  return false;
}

void count(const void* caller) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(caller);
  if (const SegmentTable* table = s_segments.load(std::memory_order_acquire)) {
    for (int i = 0; i < table->count; ++i) {
      const Segment& s = table->segments[i];
      if (at >= s.begin && at < s.end) {
        (s.driver ? s_driverAllocations : s_allocations).fetch_add(1, std::memory_order_relaxed);
        return;
      }
    }
  }
  s_allocations.fetch_add(1, std::memory_order_relaxed);
}

int addSegments(dl_phdr_info* info, size_t, void* data) {
  SegmentTable* table = static_cast<SegmentTable*>(data);
  const bool driver = info->dlpi_name && isDriver(info->dlpi_name);
  for (int i = 0; i < info->dlpi_phnum && table->count < SegmentTable::CAPACITY; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    table->segments[table->count++] = Segment{begin, begin + header.p_memsz, driver};
  }
  return 0;
}

int countLoads(dl_phdr_info* info, size_t, void* data) {
  *static_cast<unsigned long long*>(data) = info->dlpi_adds + info->dlpi_subs;
  return 1;
}

// Rebuilds the table when objects were loaded or unloaded since the last time. Called by the readers of the
// counts, on the benchmark's thread, never inside the allocator.
void refreshSegments() {
  unsigned long long loads = 0;
  dl_iterate_phdr(countLoads, &loads);
  if (loads == s_loadsSeen) return;
  s_loadsSeen = loads;
  void* storage = __libc_malloc(sizeof(SegmentTable));
  if (!storage) return;
  SegmentTable* table = new (storage) SegmentTable;
  dl_iterate_phdr(addSegments, table);
  s_segments.store(table, std::memory_order_release);
}

__attribute__((noinline)) void* allocate(std::size_t size, const void* caller) noexcept {
  count(caller);
  return __libc_malloc(size ? size : 1);
}

__attribute__((noinline)) void* allocateAligned(std::size_t size, std::size_t alignment, const void* caller) noexcept {
  count(caller);
  return __libc_memalign(alignment, size ? size : 1);
}

}  // namespace

namespace benchsupport {

long allocations() {
  refreshSegments();
  return s_allocations.load(std::memory_order_relaxed);
}

long driverAllocations() {
  refreshSegments();
  return s_driverAllocations.load(std::memory_order_relaxed);
}

}  // namespace benchsupport

extern "C" {

__attribute__((noinline)) void* malloc(size_t size) {
  count(__builtin_return_address(0));
  return __libc_malloc(size);
}
__attribute__((noinline)) void* calloc(size_t n, size_t size) {
  count(__builtin_return_address(0));
  return __libc_calloc(n, size);
}
__attribute__((noinline)) void* realloc(void* block, size_t size) {
  if (size != 0) count(__builtin_return_address(0));
  return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
__attribute__((noinline)) void* memalign(size_t alignment, size_t size) {
  count(__builtin_return_address(0));
  return __libc_memalign(alignment, size);
}
__attribute__((noinline)) void* aligned_alloc(size_t alignment, size_t size) {
  count(__builtin_return_address(0));
  return __libc_memalign(alignment, size);
}
__attribute__((noinline)) int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  count(__builtin_return_address(0));
  void* block = __libc_memalign(alignment, size);
  if (!block) return ENOMEM;
  *result = block;
  return 0;
}
__attribute__((noinline)) void* valloc(size_t size) {
  count(__builtin_return_address(0));
  return __libc_valloc(size);
}
__attribute__((noinline)) void* pvalloc(size_t size) {
  count(__builtin_return_address(0));
  return __libc_pvalloc(size);
}

}  // extern "C"

__attribute__((noinline)) void* operator new(std::size_t size) {
  if (void* p = allocate(size, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) {
  if (void* p = allocate(size, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, std::size_t(alignment), __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, std::size_t(alignment), __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
