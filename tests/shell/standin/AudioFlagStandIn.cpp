// Stand-in for the flag that the audio subsystem defines and the main loop reads, for builds without the audio
// library. Not compiled once the audio library is part of the build.
#include <framework/MainLoop.h>

namespace framework {

bool audio_thread_failed = false;

}  // namespace framework
