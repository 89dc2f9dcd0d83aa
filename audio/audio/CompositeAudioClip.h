#pragma once

#include <audio/AudioClip.h>
#include <lang/Array.h>
#include <lang/Ptr.h>

namespace audio {

/// Plays a list of clips one after another as if they were one clip. The format is the first part's: parts of
/// another format are played as if they had it. The parts are shared with whoever else holds them.
class CompositeAudioClip : public AudioClip {
 public:
  /// The parts, in play order (the composite keeps its own counted references). A part that is itself a
  /// composite contributes its parts, so that one cursor serves the whole list. Throws lang::Exception
  /// "Composite audio clip needs at least one part" for an empty list and "Composite audio clip part {0} is
  /// null" for an empty reference. The output is not used.
  CompositeAudioClip(AudioOutput* output, lang::Array<lang::Ptr<AudioClip>> parts);
  ~CompositeAudioClip() override;

  /// Reads from the part at the cursor's clipIndex; when a part is exhausted the cursor moves to the start
  /// of the next part. A call that read something ends short at a part boundary; a call that found its part
  /// exhausted goes on with the next one. 0 when the last part is exhausted (the cursor then stays).
  int getData(void* buffer, int count, AudioClipCursor* cursor) override;
  /// The first part's format tag.
  int audioFormat() const override;
  /// The first part's channel count.
  int channels() const override;
  /// The first part's sample rate.
  int sampleRate() const override;
  /// The first part's byte rate.
  int byteRate() const override;
  /// The first part's block align.
  int blockAlign() const override;
  /// The first part's sample width.
  int bitsPerSample() const override;
  /// The sum of the parts' data sizes; -1 when one part does not know its size.
  int dataSize() const override;

  /// The parts, in play order.
  const lang::Array<lang::Ptr<AudioClip>>& parts() const { return m_parts; }

 private:
  lang::Array<lang::Ptr<AudioClip>> m_parts;
};

}  // namespace audio
