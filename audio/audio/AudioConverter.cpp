/*
 * Converts a play's clip frames to signed 16-bit frames at the output rate. refill() reads raw
 * bytes through the play, widens them into m_in and counts the frames taken in. produce() passes
 * m_in through the speex resampler, or copies it when the rates match, and counts the frames given
 * out. Once the clip ends, refill() feeds silence until the frame count due at the output rate has
 * been given out, then sets m_finished.
 */
#include <audio/AudioClipInstance.h>
#include <audio/AudioConverter.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <speex/speex_resampler.h>

#include <cstring>

namespace audio {

AudioConverter::AudioConverter(int channels, int bitsPerSample, int clipRate, int outputRate)
    : m_resampler(nullptr),
      m_channels(channels),
      m_bytesPerSample(bitsPerSample / 8),
      m_clipRate(clipRate),
      m_outputRate(outputRate),
      m_rawCarry(0),
      m_inRead(0),
      m_inFill(0),
      m_framesIn(0),
      m_framesOut(0),
      m_ended(false),
      m_framesDue(0),
      m_finished(false) {
  // With equal rates no resampler is made, and produce() copies the frames through unchanged.
  if (clipRate == outputRate) return;
  const auto converted = [](int rate) { return rate >= MIN_RATE && rate <= MAX_RATE; };
  int error = RESAMPLER_ERR_SUCCESS;
  if (converted(clipRate) && converted(outputRate))
    m_resampler =
        speex_resampler_init(spx_uint32_t(channels), spx_uint32_t(clipRate), spx_uint32_t(outputRate), QUALITY, &error);
  // A state that came back together with an error code is destroyed and treated as a refusal.
  if (m_resampler && error != RESAMPLER_ERR_SUCCESS) {
    speex_resampler_destroy(m_resampler);
    m_resampler = nullptr;
  }
  if (!m_resampler)
    lang::throwError(
        lang::Exception(lang::Format("Cannot convert audio from {0} to {1} samples per second", clipRate, outputRate)));
  // Without this the output would begin with the filter's delay in silence.
  speex_resampler_skip_zeros(m_resampler);
}

AudioConverter::~AudioConverter() {
  if (m_resampler) speex_resampler_destroy(m_resampler);
}

// Takes the clip's next frames into m_in; once the clip has ended, silence that pushes the resampler's
// delayed frames out, until the frames due are out.
void AudioConverter::refill(AudioClipInstance& play) {
  m_inRead = m_inFill = 0;
  if (!m_ended) {
    const int frameBytes = m_channels * m_bytesPerSample;
    // New bytes go after the carried partial frame, up to INPUT_FRAMES whole frames in all.
    const int got = play.readOn(m_raw + m_rawCarry, INPUT_FRAMES * frameBytes - m_rawCarry);
    if (got > 0) {
      const int bytes = m_rawCarry + got;
      const int frames = bytes / frameBytes;
      const int samples = frames * m_channels;
      if (m_bytesPerSample == 1) {
        // 8-bit samples are unsigned around 128. Example: 200 becomes 72 × 256 = 18432, and 0
        // becomes −32768.
        for (int k = 0; k < samples; ++k) m_in[k] = int16_t((int(m_raw[k]) - 128) * 256);
      } else {
        // 16-bit samples are assembled little-endian, low byte first.
        for (int k = 0; k < samples; ++k) m_in[k] = int16_t(m_raw[2 * k] | m_raw[2 * k + 1] << 8);
      }
      // A partial frame is kept for the next read. Example: with 16-bit stereo (4 bytes a frame),
      // 2047 bytes give 511 frames and a carry of 3.
      m_rawCarry = bytes - frames * frameBytes;
      memmove(m_raw, m_raw + frames * frameBytes, size_t(m_rawCarry));
      m_inFill = frames;
      m_framesIn += frames;
      return;
    }
    m_ended = true;
    // The frame count due is rounded to the nearest whole frame. Example: 22050 frames in at 22050
    // → 44100 gives (22050 × 44100 + 11025) / 22050 = 44100.
    m_framesDue = (m_framesIn * m_outputRate + m_clipRate / 2) / m_clipRate;
  }
  // Without a resampler, every frame taken in has already gone out, so the play is finished as
  // soon as the clip ends.
  if (m_framesOut >= m_framesDue || !m_resampler) {
    m_finished = true;
    return;
  }
  // Silence pushes the resampler's delayed frames out.
  memset(m_in, 0, sizeof(m_in));
  m_inFill = INPUT_FRAMES;
}

int AudioConverter::produce(AudioClipInstance& play, int16_t* out, int frames) {
  int done = 0;
  while (done < frames && !m_finished) {
    if (m_inRead == m_inFill) {
      refill(play);
      continue;
    }
    spx_uint32_t taken = spx_uint32_t(m_inFill - m_inRead), given = spx_uint32_t(frames - done);
    int16_t* to = out + done * m_channels;
    const int16_t* from = m_in + m_inRead * m_channels;
    if (m_resampler) {
      speex_resampler_process_interleaved_int(m_resampler, from, &taken, to, &given);
    } else {
      // When copying, the count is the smaller of the frames available and the room left.
      if (taken < given) given = taken;
      taken = given;
      memcpy(to, from, size_t(given) * size_t(m_channels) * sizeof(int16_t));
    }
    m_inRead += int(taken);
    int64_t made = given;
    // Frames beyond the frame count due are only the tail of the silence flush, so they are cut
    // off.
    if (m_ended && m_framesOut + made >= m_framesDue) {
      made = m_framesDue - m_framesOut;
      m_finished = true;
    }
    done += int(made);
    m_framesOut += made;
    // A step that neither took nor gave any frame would loop forever, so it ends the call.
    if (taken == 0 && given == 0) break;
  }
  return done;
}

}  // namespace audio
