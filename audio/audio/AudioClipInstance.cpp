#include <audio/AudioClipInstance.h>

namespace audio {

// Copies a play record; the atomics cannot be assigned directly, so each value is loaded and
// stored.
AudioClipInstance& AudioClipInstance::operator=(const AudioClipInstance& other) {
  if (this == &other) return *this;
  clip = other.clip;
  cursor = other.cursor;
  buffer = other.buffer;
  converter = other.converter;
  // Relaxed order is used, since each flag and the volume are read on their own.
  volume.store(other.volume.load(std::memory_order_relaxed), std::memory_order_relaxed);
  id = other.id;
  track = other.track;
  loop = other.loop;
  paused.store(other.paused.load(std::memory_order_relaxed), std::memory_order_relaxed);
  stopped.store(other.stopped.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

AudioClipInstance::~AudioClipInstance() {
  converter = nullptr;
  buffer = nullptr;
  cursor = nullptr;
  clip = nullptr;
}

int AudioClipInstance::read(void* out, int count) {
  // Reads through the prefetch buffer when one is attached, otherwise straight from the clip at
  // this play's cursor.
  return buffer ? buffer->getData(out, count) : clip->getData(out, count, cursor);
}

void AudioClipInstance::restart() {
  cursor->position = 0;
  cursor->clipIndex = 0;
}

int AudioClipInstance::readOn(void* out, int count) {
  const int got = read(out, count);
  // A read that got bytes, or a play that does not loop, ends here.
  if (got > 0 || !loop) return got;
  // A clip that gives nothing from its start (empty, or no longer readable) would restart for ever.
  restart();
  // If the clip gives nothing even from its start, this returns 0 and fetchData() stops the play.
  return read(out, count);
}

int AudioClipInstance::fetchData(void* out, int count) {
  unsigned char* bytes = static_cast<unsigned char*>(out);
  if (!loop) {
    const int got = read(bytes, count);
    // A single empty read ends a play that does not loop.
    if (got == 0) stopped = true;
    return got;
  }
  int total = 0;
  while (total < count) {
    const int got = readOn(bytes + total, count - total);
    // A looping play stops only when even a restart gives no bytes; otherwise it keeps reading
    // until count is filled.
    if (got == 0) {
      stopped = true;
      break;
    }
    total += got;
  }
  return total;
}

}  // namespace audio
