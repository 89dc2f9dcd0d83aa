#pragma once

#include <audio/AudioConfiguration.h>

namespace audio {

/// Receives the recordings of an audio::AudioInput when they are stopped.
class AudioInputListener {
 public:
  virtual ~AudioInputListener() {}
  /// A finished recording: byte count bytes of PCM data in the input's configuration, and the handle that
  /// recordClip() returned. The data is valid only during the call.
  virtual void recordingFinished(const void* data, int bytes, const AudioConfiguration* configuration, int handle) = 0;
};

}  // namespace audio
