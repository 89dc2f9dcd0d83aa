// Mesa's software renderer loses a few blocks of its own when it builds the code for a blended draw (the
// blocks are allocated and dropped inside swrast_dri.so, unreachable from anything the engine holds), and Xlib
// a few of its locale texts once SDL has opened a window. The leak checker of the sanitizer build would fail
// every test that blends or opens a window; it is told to leave those libraries' own allocations alone. Leaks in
// the engine's code are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libX11.so\n"; }
