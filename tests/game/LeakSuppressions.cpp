// Mesa's software renderer loses a few blocks of its own when it builds the code for a blended draw (allocated
// and dropped inside swrast_dri.so, unreachable from anything the engine holds); the leak checker is told to
// leave Mesa's allocations alone. Leaks in the engine's code are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
