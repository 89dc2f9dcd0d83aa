#include <audio/AudioClipInstance.h>

namespace audio {

AudioClipInstance& AudioClipInstance::operator=(const AudioClipInstance& other) {
  if (this == &other) return *this;
  clip = other.clip;
  cursor = other.cursor;
  buffer = other.buffer;
  volume.store(other.volume.load(std::memory_order_relaxed), std::memory_order_relaxed);
  id = other.id;
  track = other.track;
  loop = other.loop;
  paused.store(other.paused.load(std::memory_order_relaxed), std::memory_order_relaxed);
  stopped.store(other.stopped.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

AudioClipInstance::~AudioClipInstance() {
  buffer = nullptr;
  cursor = nullptr;
  clip = nullptr;
}

int AudioClipInstance::fetchData(void* out, int count) {
  unsigned char* bytes = static_cast<unsigned char*>(out);
  int total = 0;
  // Bytes got since the clip last started over in this call; -1 before the first restart.
  int sinceRestart = -1;
  while (total < count) {
    const int got =
        buffer ? buffer->getData(bytes + total, count - total) : clip->getData(bytes + total, count - total, cursor);
    total += got;
    if (sinceRestart >= 0) sinceRestart += got;
    if (got == 0) {
      // A clip that gives nothing from its start (empty, or no longer readable) would restart for ever.
      if (!loop || sinceRestart == 0) {
        stopped = true;
        return total;
      }
      cursor->position = 0;
      cursor->clipIndex = 0;
      sinceRestart = 0;
    }
    if (!loop) return total;
  }
  return total;
}

}  // namespace audio
