/*
 * Builds the table of the system's own calls, adapting openat and the steady clock to plain
 * function pointers, and makes that table the one in force from program start.
 */
#include <fcntl.h>
#include <lang/SystemCalls.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace lang {

namespace {

// openat is declared variadic, so its address does not fit the table's four-argument pointer type.
int openAt(int directory, const char* name, int flags, mode_t mode) { return ::openat(directory, name, flags, mode); }

std::chrono::steady_clock::time_point steadyNow() { return std::chrono::steady_clock::now(); }

// Aggregate initialisation fills the members by position, so this order must follow the members of
// SystemCalls.
const SystemCalls SYSTEM = {::fstatat,   openAt,   ::fstat,    ::read,   ::write,   ::lseek,
                            ::renameat2, ::linkat, ::unlinkat, ::fchmod, steadyNow, ::realloc};

}  // namespace

SystemCalls const& SystemCalls::system() { return SYSTEM; }

std::atomic<SystemCalls const*> SystemCalls::sm_current{&SYSTEM};

}  // namespace lang
