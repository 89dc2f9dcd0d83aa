#pragma once

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutputImpl.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

/// The sound output of the system: the SDL audio device with the eight-track mixer (audio::AudioMixer)
/// that its callback thread runs. Created paused; startOutput() lets the device call back and the mixer
/// accept plays. The clip controls are the mixer's (see there); they run on the host thread. When mixing
/// fails on the audio thread, framework::audio_thread_failed is set and the device gets no more samples.
class AudioOutput : public lang::Object {
 public:
  /// Validates the configuration (1 or 2 channels, 8 or 16 bits, one of twelve rates from 8000 to 96000)
  /// and opens the device paused; throws lang::Exception when it cannot.
  explicit AudioOutput(const AudioConfiguration& configuration);
  /// Closes the device when nothing else holds the implementation.
  ~AudioOutput() override;

  /// Resumes the device, then lets the mixer accept plays; true.
  bool startOutput();
  /// Pauses the device (playing instances freeze where they are), then makes the mixer refuse plays.
  void stopOutput();
  /// Always false on this platform, whatever the state.
  bool isStarted() const;
  /// Ignored on this platform.
  void setMasterVolume(float volume);
  /// Always 0.0 on this platform.
  float getMasterVolume() const;

  /// The format the device runs with (what SDL granted).
  const AudioConfiguration& configuration() const { return m_impl->configuration(); }

  /// See AudioMixer::playClip.
  int playClip(AudioClip* clip, float volume, bool loop, int track);
  /// See AudioMixer::stopClip.
  void stopClip(int id);
  /// See AudioMixer::stopClip.
  void stopClip(AudioClip* clip);
  /// See AudioMixer::pauseClip.
  void pauseClip(int id);
  /// See AudioMixer::pauseClip.
  void pauseClip(AudioClip* clip);
  /// See AudioMixer::resumeClip.
  void resumeClip(int id);
  /// See AudioMixer::setClipVolume.
  void setClipVolume(int id, float volume);
  /// See AudioMixer::setClipVolume.
  void setClipVolume(AudioClip* clip, float volume);
  /// See AudioMixer::isClipPlaying.
  bool isClipPlaying(int id);
  /// See AudioMixer::isClipPlaying.
  bool isClipPlaying(AudioClip* clip);
  /// See AudioMixer::stopClips.
  void stopClips();
  /// See AudioMixer::pauseClips.
  void pauseClips();
  /// See AudioMixer::resumeClips.
  void resumeClips();
  /// See AudioMixer::getPlayingClipCount.
  int getPlayingClipCount(int track);
  /// See AudioMixer::setClipCountLimit.
  void setClipCountLimit(int track, int limit);
  /// See AudioMixer::setTrackVolume.
  void setTrackVolume(float volume, int track);
  /// See AudioMixer::getTrackVolume.
  float getTrackVolume(int track) const;

  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

 private:
  lang::Ptr<AudioOutputImpl> m_impl;
};

}  // namespace audio
