#pragma once

// The flag by which the sound threads tell the main loop that they failed. It belongs to the platform shell's
// main loop, which reads it once per pass and ends the game when it is set; it is defined here, with the
// threads that set it, so that the audio library needs nothing of the shell.

#include <atomic>

namespace framework {

/// Set when mixing on the audio device's thread or the prefetch pump's thread throws; false at start. Only
/// ever goes from false to true (tests may clear it).
extern std::atomic<bool> audio_thread_failed;

}  // namespace framework
