#pragma once

#include <lang/Object.h>

#include <cstdint>

struct SpeexResamplerState_;

namespace audio {

struct AudioClipInstance;

/// Turns the frames of one play of a clip into signed 16-bit frames at the output's rate, so that a clip of
/// any rate plays at its pitch and length: 8-bit samples are widened, and a clip of another rate goes through
/// speexdsp's resampler. The frames keep the clip's channel count; the mixer spreads them over the output's.
///
/// Made on the host thread when the clip is played (it allocates everything it needs then); used on the audio
/// thread only, by the one play it belongs to. The resampler's delay is taken out: the first frame produced is
/// the clip's first, and a clip of n frames at rate r gives n x (output rate) / r frames, rounded, when it ends.
class AudioConverter : public lang::Object {
 public:
  /// Clip frames the converter reads from its clip at a time.
  static constexpr int INPUT_FRAMES = 512;
  /// Speex quality (0..10): 5 keeps aliasing and the pass band's ripple inaudible at a modest cost.
  static constexpr int QUALITY = 5;
  /// The rates converted, clip's and output's: every rate sound files use. The resampler's work per output
  /// frame grows with the ratio of the two, so a damaged header's rate could stall the mixing thread.
  static constexpr int MIN_RATE = 1000, MAX_RATE = 192000;

  /// For clips of 1 or 2 channels and 8 or 16 bits. Throws lang::Exception "Cannot convert audio from {0} to
  /// {1} samples per second" for a rate outside MIN_RATE..MAX_RATE or rates the resampler refuses.
  AudioConverter(int channels, int bitsPerSample, int clipRate, int outputRate);
  /// Releases the resampler.
  ~AudioConverter() override;

  /// Writes up to frames frames of the play's clip, converted, into out (room for frames x the clip's
  /// channels samples), reading the clip through the play; returns the frames written. Fewer than asked
  /// only when the clip has ended; from then on finished() holds.
  int produce(AudioClipInstance& play, int16_t* out, int frames);
  /// Whether the clip has ended and every frame it gives has been produced.
  bool finished() const { return m_finished; }
  /// The clip's channel count, which the produced frames have.
  int channels() const { return m_channels; }

  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

 private:
  SpeexResamplerState_* m_resampler;
  int m_channels;
  int m_bytesPerSample;
  int m_clipRate;
  int m_outputRate;
  /// The clip's bytes as read, with a partial frame kept from the last read at the front.
  unsigned char m_raw[INPUT_FRAMES * 2 * 2];
  int m_rawCarry;
  /// Converted input frames; m_inRead of m_inFill are used up.
  int16_t m_in[INPUT_FRAMES * 2];
  int m_inRead;
  int m_inFill;
  /// Clip frames taken in and frames given out over the whole play (loops included).
  int64_t m_framesIn;
  int64_t m_framesOut;
  /// The clip has ended: the input is silence until m_framesOut reaches m_framesDue.
  bool m_ended;
  int64_t m_framesDue;
  bool m_finished;

  void refill(AudioClipInstance& play);
};

}  // namespace audio
