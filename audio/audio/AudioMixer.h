#pragma once

#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioConfiguration.h>
#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

#include <atomic>
#include <cstdint>

namespace audio {

/// Adds every playing clip instance into the buffer that the audio device asks for. Eight tracks (0..7),
/// each with a volume and a limit on how many instances may play on it at once; each instance has a volume
/// of its own, an id (from 0, never reused) by which the host controls it, and loop, pause and stop flags.
///
/// Two threads use the mixer: the host thread makes every control call, and the device's audio thread runs
/// the mixing operations. They meet in the queue of newly started instances and in one recursive lock,
/// which the audio thread holds only while it moves the queue into the playing list and drops stopped
/// instances, never while it reads clips or adds samples. Gains are applied in integer fixed point and the
/// sum, kept in 64 bits however many instances play, is clamped once per output sample; once the sample
/// arrays have reached the callback's size and the playing list its largest length, mixing allocates nothing,
/// except in the MP3 decoding of a streamed clip: a play makes its decoder at its first read, and libmpg123
/// allocates a little where a decoder starts over (a loop's next round: the file's seek table) or meets frames
/// of another format. Mixing logs nothing: what plays met there for the log (a play beyond the decoders of an
/// MP3 file, which only leaves a mark, AudioReader::logPlayWarnings) is logged by the next control call, on
/// the host's thread.
///
/// Every clip of 1 or 2 channels and 8 or 16 bits plays at its pitch on whatever output the device granted:
/// a mono clip on a stereo output sounds on both channels, a stereo clip on a mono output as the mean of its
/// two, 8-bit and 16-bit clips mix into either output width, and a clip of another rate is resampled while it
/// is mixed (see AudioConverter). A clip of another width or channel count is not played.
class AudioMixer : public lang::Object {
 public:
  /// Number of tracks.
  static constexpr int TRACKS = 8;

  /// Stopped: plays are refused until start(). Every track at volume 1.0 without a limit.
  AudioMixer();
  /// Stops, logs what the plays left for the log (see below), then releases every instance.
  ~AudioMixer() override;

  /// Accepts plays from now on (and starts the prefetch pump, when there is one).
  void start();
  /// Refuses plays from now on (and stops the pump); playing instances go on when the device calls back.
  void stop();
  /// The format of the output mixed into, for which playClip() converts clips; until it is set, clips play
  /// at the output's rate as they stand.
  void setOutputConfiguration(const AudioConfiguration& configuration);

  /// Starts a play of the clip on the track at the volume (1.0 = unchanged); returns its id, or -1 when the
  /// mixer is stopped, the track holds its limit of instances that are not stopped, or the clip's format
  /// cannot play (which the log reports). Throws lang::Exception for a track outside 0..7.
  int playClip(AudioClip* clip, float volume, bool loop, int track);
  /// Instances on the track, playing or queued, that are not stopped (paused ones count).
  int getPlayingClipCount(int track);
  /// The most instances the track takes at once; -1 (or any negative value) is no limit, 0 refuses all.
  void setClipCountLimit(int track, int limit);
  /// Stores the track's volume, limited to 0..1.
  void setTrackVolume(float volume, int track);
  /// The track's volume.
  float getTrackVolume(int track) const;

  /// Stops the instance with the id.
  void stopClip(int id);
  /// Stops every instance of the clip.
  void stopClip(AudioClip* clip);
  /// Pauses the instance with the id: it is skipped by the mix and keeps its position.
  void pauseClip(int id);
  /// Pauses every instance of the clip.
  void pauseClip(AudioClip* clip);
  /// Resumes the paused instance with the id.
  void resumeClip(int id);
  /// Sets the volume of the instance with the id (not limited).
  void setClipVolume(int id, float volume);
  /// Sets the volume of every instance of the clip (not limited).
  void setClipVolume(AudioClip* clip, float volume);
  /// Whether the instance with the id is not stopped (a paused one counts).
  bool isClipPlaying(int id);
  /// Whether some instance of the clip is not stopped.
  bool isClipPlaying(AudioClip* clip);
  /// Stops every instance.
  void stopClips();
  /// Pauses every instance.
  void pauseClips();
  /// Resumes every instance.
  void resumeClips();

  /// Audio thread: fills bytes of signed 16-bit output in the configuration's channel layout.
  void mixUnlimited16(const AudioConfiguration& configuration, void* out, int bytes);
  /// Audio thread: fills bytes of unsigned 8-bit output.
  void mixUnlimited8(const AudioConfiguration& configuration, void* out, int bytes);
  /// Audio thread: fills bytes of signed 16-bit output from 8-bit clips (the device does not call it).
  void mixUnlimited8to16(const AudioConfiguration& configuration, void* out, int bytes);
  /// Audio thread: moves the queued instances to the end of the playing list and drops stopped ones. Each
  /// mixing operation calls it first.
  void flushQueueAndRemoveEndedClips();

  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

 private:
  lang::Ptr<AudioBufferPump> m_pump;
  lang::Mutex m_mutex;
  std::atomic<float> m_trackVolumes[TRACKS];
  std::atomic<int> m_clipCountLimits[TRACKS];
  lang::Array<unsigned char> m_scratch;
  lang::Array<int16_t> m_converted;
  lang::Array<int64_t> m_accumulator;
  lang::Array<AudioClipInstance> m_playing;
  lang::Array<AudioClipInstance> m_queued;
  int m_nextClipId;
  bool m_started;
  AudioConfiguration m_output;

  void checkTrack(int track) const;
  bool canPlay(AudioClip* clip, lang::Ptr<AudioConverter>& converter) const;
  void prepare(int scratchBytes, int samples);
  template <class Action>
  void forEachInstance(Action action);
  template <class Action>
  void forId(int id, Action action);
  template <class Action>
  void forClip(AudioClip* clip, Action action);
  void mixAll(int scratchBytes, int samples, bool wideOutput, bool stereoOut);
  void mixInstance(AudioClipInstance& instance, bool stereoOut, int samples, int outputShift);
  void mixConverted(AudioClipInstance& instance, AudioConverter& converter, int outChannels, int samples, int shift,
                    int gain);
};

}  // namespace audio
