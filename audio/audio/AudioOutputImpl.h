#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <lang/Object.h>

namespace audio {

/// The audio device behind audio::AudioOutput: SDL 1.2's audio, opened paused with the validated format,
/// and the mixer that SDL's callback thread mixes with. Only one can be open at a time (SDL has one device).
class AudioOutputImpl : public lang::Object {
 public:
  /// The twelve sample rates the device accepts.
  static const int SAMPLE_RATES[12];

  /// Validates the configuration, creates the mixer and opens the device paused, taking over the channel
  /// count and rate that SDL grants. Throws lang::Exception for an unsupported configuration, a device that
  /// does not open (with SDL's reason) and a device that grants a sample format other than unsigned 8-bit
  /// or signed 16-bit little-endian.
  explicit AudioOutputImpl(const AudioConfiguration& configuration);
  /// Closes the device (no callback runs any more), then stops the mixer.
  ~AudioOutputImpl() override;

  /// The configuration unchanged when it has 1 or 2 channels, 8 or 16 bits and one of SAMPLE_RATES; else
  /// throws lang::Exception naming what is unsupported and the rejected value.
  static AudioConfiguration verify_config(const AudioConfiguration& configuration);
  /// SDL's audio callback, on SDL's audio thread: mixes length bytes into the stream; userdata is the
  /// implementation. Any exception sets framework::audio_thread_failed, after which every call returns at
  /// once, leaving SDL's silence in the buffer.
  static void fill_buffer(void* userdata, unsigned char* stream, int length);

  /// The format the device runs with: the validated request, then what SDL granted.
  const AudioConfiguration& configuration() const { return m_configuration; }
  /// The mixer the callback mixes with.
  AudioMixer& mixer() { return m_mixer; }

  AudioOutputImpl(const AudioOutputImpl&) = delete;
  AudioOutputImpl& operator=(const AudioOutputImpl&) = delete;

 private:
  AudioConfiguration m_configuration;
  AudioMixer m_mixer;
};

}  // namespace audio
