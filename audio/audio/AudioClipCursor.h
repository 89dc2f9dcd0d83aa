#pragma once

#include <audio/AudioReader.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

/// The read position of one play of a clip, so that several plays of one clip each keep their own place.
class AudioClipCursor : public lang::Object {
 public:
  /// Byte offset into the decoded data of the clip, or of the current part of a composite clip.
  int position = 0;
  /// Index of the current part of a composite clip; 0 for other clips.
  int clipIndex = 0;
  /// For an MP3 clip (or part), this play's own decoder, which stands where the play last read;
  /// empty until the play first reads, and for other clips. It goes with the cursor.
  lang::Ptr<AudioReader::PlayDecoder> decoder;

  /// The start of the clip: position 0 of the first part.
  AudioClipCursor() {}
  /// The given position in the given part.
  AudioClipCursor(int position_, int clipIndex_) : position(position_), clipIndex(clipIndex_) {}
};

}  // namespace audio
