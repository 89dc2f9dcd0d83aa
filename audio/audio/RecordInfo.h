#pragma once

#include <lang/Array.h>
#include <lang/Object.h>

namespace audio {

/// One recording of an audio::AudioInput: its handle and its samples.
class RecordInfo : public lang::Object {
 public:
  /// The handle that recordClip() returned; -1 until the recording is registered.
  int handle = -1;
  /// The recording's PCM bytes.
  lang::Array<unsigned char> data;
};

}  // namespace audio
