#pragma once

#include <audio/AudioBuffer.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioConverter.h>
#include <lang/Ptr.h>

#include <atomic>

namespace audio {

/// The mixer's record of one play of a clip: the clip, this play's cursor, its volume, track and id, and the
/// loop, pause and stop flags. Kept by value in the mixer's arrays; copies share the clip and the cursor.
///
/// The host thread changes the volume and the pause and stop flags (under the mixer's lock) while the audio
/// thread reads them without it, so these three are atomic.
struct AudioClipInstance {
  /// The clip being played.
  lang::Ptr<AudioClip> clip;
  /// This play's read position.
  lang::Ptr<AudioClipCursor> cursor;
  /// A prefetch buffer to read through instead of the clip; the mixer attaches none.
  lang::Ptr<AudioBuffer> buffer;
  /// Turns the clip's frames into the output's rate (and a stereo clip into a mono output's layout); empty
  /// when the clip is mixed as it stands.
  lang::Ptr<AudioConverter> converter;
  /// The instance's volume; 1.0 leaves the samples unchanged. Not limited to 0..1.
  std::atomic<float> volume{1.0f};
  /// The handle that playing the clip returned.
  int id = -1;
  /// The mixer track, 0..7.
  int track = 0;
  /// Restart at the beginning when the clip ends.
  bool loop = false;
  /// Skipped by the mix and not advanced.
  std::atomic<bool> paused{false};
  /// Ended or stopped; dropped from the mix by the next mixing pass.
  std::atomic<bool> stopped{false};

  /// No clip and no cursor.
  AudioClipInstance() {}
  /// Copies every field, taking a counted reference on the clip, the cursor and the buffer.
  AudioClipInstance(const AudioClipInstance& other) { *this = other; }
  /// Copies every field, taking a counted reference on the clip, the cursor and the buffer.
  AudioClipInstance& operator=(const AudioClipInstance& other);
  /// Releases the converter, the buffer, then the cursor, then the clip.
  ~AudioClipInstance();

  /// Reads the play's next bytes into the buffer (through the prefetch buffer when there is one). A play
  /// that does not loop makes one read and is stopped when that read gets nothing; a looping play fills the
  /// whole count, starting its clip over (the first part of a composite) whenever it ends, and is stopped
  /// when its clip gives nothing from the start. Returns the bytes got. Runs on the audio thread.
  int fetchData(void* buffer, int count);
  /// Reads the play's next bytes into the buffer, starting a looping clip over when it ends; returns the
  /// bytes got (possibly fewer than count), 0 once the clip has ended (a looping one: gives nothing from its
  /// start). Leaves the stopped flag alone. Runs on the audio thread.
  int readOn(void* buffer, int count);

 private:
  int read(void* buffer, int count);
  void restart();
};

}  // namespace audio
