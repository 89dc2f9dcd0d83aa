/*
 * Plays several clips as one through a single shared AudioClipCursor, whose clipIndex picks the
 * current part and whose position restarts at 0 for each part. The constructor flattens nested
 * composites and rejects null parts and empty lists. getData() walks the parts in order, format
 * queries follow the first part, and dataSize() sums the parts.
 */
#include <audio/AudioClipCursor.h>
#include <audio/CompositeAudioClip.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace audio {

CompositeAudioClip::CompositeAudioClip(AudioOutput*, lang::Array<lang::Ptr<AudioClip>> parts) {
  for (int i = 0; i < parts.size(); ++i) {
    AudioClip* part = parts[i];
    if (!part) lang::throwError(lang::Exception(lang::Format("Composite audio clip part {0} is null", i)));
    // A nested composite would read the shared cursor's part index as its own; its parts join this list.
    if (CompositeAudioClip* inner = dynamic_cast<CompositeAudioClip*>(part)) {
      for (const lang::Ptr<AudioClip>& p : inner->m_parts) m_parts.add(p);
    } else {
      m_parts.add(parts[i]);
    }
  }
  if (m_parts.size() == 0) lang::throwError(lang::Exception("Composite audio clip needs at least one part"));
}

CompositeAudioClip::~CompositeAudioClip() {}

int CompositeAudioClip::getData(void* buffer, int count, AudioClipCursor* cursor) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int total = 0;
  while (total < count) {
    // An index outside the parts reads nothing.
    if (cursor->clipIndex < 0 || cursor->clipIndex >= m_parts.size()) break;
    const int got = m_parts[cursor->clipIndex]->getData(out + total, count - total, cursor);
    if (got > 0) {
      total += got;
      continue;
    }
    if (cursor->clipIndex == m_parts.size() - 1) break;
    cursor->position = 0;
    ++cursor->clipIndex;
    // Once bytes were read, the call ends at the part boundary: if part 0 yields 100 bytes and
    // then 0, the call returns 100 with the cursor on part 1.
    if (total > 0) break;
  }
  return total;
}

int CompositeAudioClip::audioFormat() const { return m_parts[0]->audioFormat(); }
int CompositeAudioClip::channels() const { return m_parts[0]->channels(); }
int CompositeAudioClip::sampleRate() const { return m_parts[0]->sampleRate(); }
int CompositeAudioClip::byteRate() const { return m_parts[0]->byteRate(); }
int CompositeAudioClip::blockAlign() const { return m_parts[0]->blockAlign(); }
int CompositeAudioClip::bitsPerSample() const { return m_parts[0]->bitsPerSample(); }

int CompositeAudioClip::dataSize() const {
  long long sum = 0;
  for (const lang::Ptr<AudioClip>& part : m_parts) {
    const int size = part->dataSize();
    if (size < 0) return -1;
    sum += size;
  }
  // The sum is kept in 64 bits and clamped, so a large total never wraps negative and reads as
  // unknown.
  return sum > 0x7fffffff ? 0x7fffffff : int(sum);
}

}  // namespace audio
