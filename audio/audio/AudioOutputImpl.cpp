/*
 * Opens SDL's audio device for a validated format and drives the mixer from SDL's callback. The
 * constructor checks the request, asks SDL for a paused device with fill_buffer as callback and
 * this object as userdata, and rejects a granted sample format the mixer cannot write. It then
 * adopts the granted channels and rate and gives them to the mixer, so clips are converted to what
 * the device really plays. fill_buffer picks the mixer's 8-bit or 16-bit entry by that granted
 * width.
 */
#include <SDL.h>
#include <audio/AudioOutputImpl.h>
#include <audio/audio_thread_failed.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace audio {

// verify_config compares the requested rate with each of these exactly; a near value such as 44000
// is refused.
const int AudioOutputImpl::SAMPLE_RATES[12] = {8000,  11025, 12000, 16000, 22050, 24000,
                                               32000, 44100, 48000, 64000, 88200, 96000};

// Checks channels, then bits, then rate, so the exception names the first unsupported field only.
AudioConfiguration AudioOutputImpl::verify_config(const AudioConfiguration& configuration) {
  if (configuration.channels != 1 && configuration.channels != 2)
    lang::throwError(lang::Exception(
        lang::Format("Unsupported count of channels while creating AudioOutput: {0}", configuration.channels)));
  if (configuration.bitsPerSample != 8 && configuration.bitsPerSample != 16)
    lang::throwError(lang::Exception(
        lang::Format("Unsupported bits per sample while creating AudioOutput: {0}", configuration.bitsPerSample)));
  for (int rate : SAMPLE_RATES) {
    if (configuration.samplesPerSecond == rate) return configuration;
  }
  lang::throwError(lang::Exception(
      lang::Format("Unsupported samples per second while creating AudioOutput: {0}", configuration.samplesPerSecond)));
}

AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& configuration)
    : m_configuration(verify_config(configuration)) {
  SDL_AudioSpec desired = {};
  desired.freq = m_configuration.samplesPerSecond;
  desired.format = m_configuration.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  desired.channels = Uint8(m_configuration.channels);
  // About a tenth of a second of frames; % 65536 keeps the value within Uint16, so 44100 gives
  // 4410 and 96000 gives 30464 / 10 = 3046.
  desired.samples = Uint16((m_configuration.samplesPerSecond % 65536) / 10);
  desired.callback = fill_buffer;
  desired.userdata = this;
  lang::Debug::printf(
      "Opening audio device with %u channels, %d bits per sample, %d samples per second and buffer size of %u "
      "samples...\n",
      unsigned(desired.channels), m_configuration.bitsPerSample, desired.freq, unsigned(desired.samples));

  SDL_AudioSpec obtained = {};
  // SDL may grant a format other than desired; obtained holds what the device actually runs with.
  if (SDL_OpenAudio(&desired, &obtained) != 0)
    lang::throwError(lang::Exception(lang::Format("Failed to open audio device: {0}", SDL_GetError())));
  if (obtained.format != AUDIO_U8 && obtained.format != AUDIO_S16LSB) {
    // Mixed in the requested width, such a device would play noise.
    SDL_CloseAudio();
    lang::throwError(lang::Exception(
        lang::Format("Audio device granted the unsupported sample format 0x{0,x}", unsigned(obtained.format))));
  }
  // The device's thread exists from here on; SDL's audio lock, which every callback holds, publishes the
  // granted format to it.
  SDL_LockAudio();
  m_configuration.channels = obtained.channels;
  m_configuration.samplesPerSecond = obtained.freq;
  // Only AUDIO_U8 and AUDIO_S16LSB get past the check above, so this maps the granted format to
  // exactly 8 or 16.
  m_configuration.bitsPerSample = obtained.format == AUDIO_U8 ? 8 : 16;
  SDL_UnlockAudio();
  // Outside SDL's lock: the mixer's canPlay reads this on the host thread when a clip is played.
  m_mixer.setOutputConfiguration(m_configuration);
  lang::Debug::printf(
      "Audio device opened with %u channels, %d bits per sample, %d samples per second and buffer size of %u "
      "samples...\n",
      unsigned(obtained.channels), m_configuration.bitsPerSample, obtained.freq, unsigned(obtained.samples));
}

AudioOutputImpl::~AudioOutputImpl() {
  SDL_CloseAudio();
  m_mixer.stop();
}

void AudioOutputImpl::fill_buffer(void* userdata, unsigned char* stream, int length) {
  if (framework::audio_thread_failed) return;
  AudioOutputImpl* self = static_cast<AudioOutputImpl*>(userdata);
  try {
    // Reads the granted configuration published under SDL's lock; length is in bytes, which each
    // mixer entry divides into samples itself.
    if (self->m_configuration.bitsPerSample == 8)
      self->m_mixer.mixUnlimited8(self->m_configuration, stream, length);
    else if (self->m_configuration.bitsPerSample == 16)
      self->m_mixer.mixUnlimited16(self->m_configuration, stream, length);
  } catch (...) {
    // No exception may cross back into SDL's C callback, so every kind is caught and turned into
    // the flag.
    framework::audio_thread_failed = true;
  }
}

}  // namespace audio
