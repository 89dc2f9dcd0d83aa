/*
 * Defines the shared audio failure flag, which starts false.
 */
#include <audio/audio_thread_failed.h>

namespace framework {

std::atomic<bool> audio_thread_failed{false};

}  // namespace framework
