// Mesa's software renderer loses a few blocks of its own when it builds the code for a blended draw (the
// blocks are allocated and dropped inside swrast_dri.so, unreachable from anything the engine holds). The
// leak checker of the sanitizer build would fail every test that blends; it is told to leave Mesa's own
// allocations alone. Leaks in the engine's code are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
