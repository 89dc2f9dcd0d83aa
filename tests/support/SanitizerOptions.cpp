// The sanitizers' settings for every test executable (the game player sets the same for itself).
//
// The leak checker's record of the thread-local blocks of dynamically loaded libraries (the GL driver's, the
// game library's) can hold a bogus range with this toolchain's runtime, and the checker then crashes reading
// it ("Tracer caught signal 11") in runs that leak nothing. Without the record, what those blocks point to
// counts as unreachable; no test has needed it.

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
