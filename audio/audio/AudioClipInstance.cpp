#include <audio/AudioClipInstance.h>

namespace audio {

AudioClipInstance& AudioClipInstance::operator=(const AudioClipInstance& other) {
  if (this == &other) return *this;
  clip = other.clip;
  cursor = other.cursor;
  volume.store(other.volume.load(std::memory_order_relaxed), std::memory_order_relaxed);
  id = other.id;
  track = other.track;
  loop = other.loop;
  paused.store(other.paused.load(std::memory_order_relaxed), std::memory_order_relaxed);
  stopped.store(other.stopped.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

AudioClipInstance::~AudioClipInstance() {
  cursor = nullptr;
  clip = nullptr;
}

}  // namespace audio
