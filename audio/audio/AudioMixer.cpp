#include <audio/AudioMixer.h>
#include <audio/AudioReader.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/MutexLock.h>
#include <lang/throwError.h>

namespace audio {

namespace {

// The largest gain of either fixed-point scale: a full-scale 16-bit sample times it still fits 32 bits.
constexpr float GAIN_LIMIT = 65535.0f;

// volume x track volume x scale, truncated toward zero; 0 for silence (and for a volume that is no number),
// at most GAIN_LIMIT.
int toGain(float level, float scale) {
  const float gain = level * scale;
  if (!(gain > 0.0f)) return 0;
  return gain < GAIN_LIMIT ? int(gain) : int(GAIN_LIMIT);
}

int sample16(const unsigned char* p) { return int(static_cast<short>(p[0] | p[1] << 8)); }

}  // namespace

AudioMixer::AudioMixer() : m_nextClipId(0), m_started(false) {
  for (int t = 0; t < TRACKS; ++t) {
    m_trackVolumes[t] = 1.0f;
    m_clipCountLimits[t] = -1;
  }
}

AudioMixer::~AudioMixer() {
  {
    lang::MutexLock hold(m_mutex);
    stop();
  }
  AudioReader::logPlayWarnings();
}

void AudioMixer::start() {
  m_started = true;
  if (m_pump) m_pump->start();
}

void AudioMixer::stop() {
  m_started = false;
  if (m_pump) m_pump->stop();
}

void AudioMixer::setOutputConfiguration(const AudioConfiguration& configuration) { m_output = configuration; }

void AudioMixer::checkTrack(int track) const {
  if (track < 0 || track >= TRACKS)
    lang::throwError(lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACKS - 1)));
}

// Whether the mixer can play the clip on the output; a clip it cannot play is reported in the log. Clips of
// 1 or 2 channels and 8 or 16 bits play on any output; one whose rate differs from the output's, or a
// stereo clip on a mono output, gets a converter.
bool AudioMixer::canPlay(AudioClip* clip, lang::Ptr<AudioConverter>& converter) const {
  const int channels = clip->channels(), bits = clip->bitsPerSample(), rate = clip->sampleRate();
  const bool known = m_output.samplesPerSecond > 0;
  if ((channels == 1 || channels == 2) && (bits == 8 || bits == 16) && (rate > 0 || !known)) {
    if (!known || (rate == m_output.samplesPerSecond && channels <= m_output.channels)) return true;
    try {
      converter = new AudioConverter(channels, bits, rate, m_output.samplesPerSecond);
      return true;
    } catch (const lang::Exception&) {
    }
  }
  lang::Debug::printf(
      "Warning: audio clip of %d channels, %d bits and %d samples per second cannot play on an output of %d "
      "channels, %d bits and %d samples per second\n",
      channels, bits, rate, m_output.channels, m_output.bitsPerSample, m_output.samplesPerSecond);
  return false;
}

int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track) {
  if (!m_started || !clip) return -1;
  const int count = getPlayingClipCount(track);
  if (unsigned(count) >= unsigned(m_clipCountLimits[track].load())) return -1;
  lang::Ptr<AudioConverter> converter;
  if (!canPlay(clip, converter)) return -1;

  AudioClipInstance instance;
  instance.clip = clip;
  instance.cursor = new AudioClipCursor();
  instance.converter = converter;
  instance.volume = volume;
  instance.id = m_nextClipId++;
  instance.track = track;
  instance.loop = loop;
  lang::MutexLock hold(m_mutex);
  m_queued.add(instance);
  return instance.id;
}

template <class Action>
void AudioMixer::forEachInstance(Action action) {
  // Every control call passes here, on the host's thread, where the log may be written; not under the lock,
  // which the audio thread waits for.
  AudioReader::logPlayWarnings();
  lang::MutexLock hold(m_mutex);
  for (AudioClipInstance& instance : m_playing) action(instance);
  for (AudioClipInstance& instance : m_queued) action(instance);
}

int AudioMixer::getPlayingClipCount(int track) {
  checkTrack(track);
  int count = 0;
  forEachInstance([&](AudioClipInstance& i) { count += i.track == track && !i.stopped; });
  return count;
}

void AudioMixer::setClipCountLimit(int track, int limit) {
  checkTrack(track);
  m_clipCountLimits[track] = limit;
}

void AudioMixer::setTrackVolume(float volume, int track) {
  checkTrack(track);
  if (!(volume >= 0.0f)) volume = 0.0f;
  if (volume > 1.0f) volume = 1.0f;
  m_trackVolumes[track] = volume;
}

float AudioMixer::getTrackVolume(int track) const {
  checkTrack(track);
  return m_trackVolumes[track];
}

namespace {

const auto setStopped = [](AudioClipInstance& i) { i.stopped = true; };
const auto setPaused = [](AudioClipInstance& i) { i.paused = true; };
const auto clearPaused = [](AudioClipInstance& i) { i.paused = false; };

}  // namespace

template <class Action>
void AudioMixer::forId(int id, Action action) {
  forEachInstance([&](AudioClipInstance& i) {
    if (i.id == id) action(i);
  });
}

template <class Action>
void AudioMixer::forClip(AudioClip* clip, Action action) {
  forEachInstance([&](AudioClipInstance& i) {
    if (i.clip.ptr() == clip) action(i);
  });
}

void AudioMixer::stopClip(int id) { forId(id, setStopped); }
void AudioMixer::stopClip(AudioClip* clip) { forClip(clip, setStopped); }
void AudioMixer::pauseClip(int id) { forId(id, setPaused); }
void AudioMixer::pauseClip(AudioClip* clip) { forClip(clip, setPaused); }
void AudioMixer::resumeClip(int id) { forId(id, clearPaused); }
void AudioMixer::setClipVolume(int id, float volume) {
  forId(id, [&](AudioClipInstance& i) { i.volume = volume; });
}
void AudioMixer::setClipVolume(AudioClip* clip, float volume) {
  forClip(clip, [&](AudioClipInstance& i) { i.volume = volume; });
}

bool AudioMixer::isClipPlaying(int id) {
  bool playing = false;
  forEachInstance([&](AudioClipInstance& i) { playing = playing || (i.id == id && !i.stopped); });
  return playing;
}

bool AudioMixer::isClipPlaying(AudioClip* clip) {
  bool playing = false;
  forEachInstance([&](AudioClipInstance& i) { playing = playing || (i.clip.ptr() == clip && !i.stopped); });
  return playing;
}

void AudioMixer::stopClips() { forEachInstance(setStopped); }
void AudioMixer::pauseClips() { forEachInstance(setPaused); }
void AudioMixer::resumeClips() { forEachInstance(clearPaused); }

void AudioMixer::flushQueueAndRemoveEndedClips() {
  lang::MutexLock hold(m_mutex);
  for (const AudioClipInstance& instance : m_queued) m_playing.add(instance);
  for (int i = m_playing.size() - 1; i >= 0; --i) {
    if (m_playing[i].stopped) m_playing.remove(i);
  }
  m_queued.resize(0);
}

void AudioMixer::prepare(int scratchBytes, int samples) {
  if (m_scratch.size() < scratchBytes) m_scratch.resize(scratchBytes);
  // A stereo clip on a mono output converts two samples for each output sample.
  if (m_converted.size() < 2 * samples) m_converted.resize(2 * samples);
  if (m_accumulator.size() < samples) m_accumulator.resize(samples);
  int64_t* acc = m_accumulator.data();
  for (int k = 0; k < samples; ++k) acc[k] = 0;
}

namespace {

// Adds each fetched sample's contribution, shifted right, to the accumulator: to entry k, or to entries 2k
// and 2k + 1 when a mono clip is widened to a stereo output. A contribution fits 32 bits; the sum of many
// does not, hence the 64-bit accumulator.
template <class Contribution>
void accumulate(int64_t* acc, int count, bool widen, int shift, Contribution contribution) {
  if (widen) {
    for (int k = 0; k < count; ++k) {
      const int64_t c = contribution(k) >> shift;
      acc[2 * k] += c;
      acc[2 * k + 1] += c;
    }
  } else {
    for (int k = 0; k < count; ++k) acc[k] += contribution(k) >> shift;
  }
}

}  // namespace

// Adds one instance into the accumulator. Into 16-bit output (outputShift 0) a 16-bit clip contributes
// (s x gain) >> 12 with gain = level x 4096, an 8-bit clip (u - 128) x gain with gain = level x 256; into
// 8-bit output (outputShift 8) both are shifted right by 8 more.
void AudioMixer::mixInstance(AudioClipInstance& instance, bool stereoOut, int samples, int outputShift) {
  AudioClip* clip = instance.clip;
  const bool widen = stereoOut && clip->channels() == 1;
  const int frames = widen ? samples / 2 : samples;
  const float level =
      instance.volume.load(std::memory_order_relaxed) * m_trackVolumes[instance.track].load(std::memory_order_relaxed);
  const unsigned char* in = m_scratch.data();
  int64_t* acc = m_accumulator.data();
  if (AudioConverter* converter = instance.converter) {
    mixConverted(instance, *converter, stereoOut ? 2 : 1, samples, 12 + outputShift, toGain(level, 4096.0f));
  } else if (clip->bitsPerSample() == 8) {
    const int gain = toGain(level, 256.0f);
    const int got = instance.fetchData(m_scratch.data(), frames);
    if (gain > 0) accumulate(acc, got, widen, outputShift, [&](int k) { return (int(in[k]) - 128) * gain; });
  } else {
    const int gain = toGain(level, 4096.0f);
    const int got = instance.fetchData(m_scratch.data(), frames * 2) / 2;
    if (gain > 0) accumulate(acc, got, widen, 12 + outputShift, [&](int k) { return sample16(in + 2 * k) * gain; });
  }
}

// Adds the frames of a converted play: 16-bit frames at the output's rate in the clip's channel count, spread
// over the output's channels (a mono clip to both, a stereo clip's two averaged into a mono output). A play
// ends when its converter has given out the last frame of its clip.
void AudioMixer::mixConverted(AudioClipInstance& instance, AudioConverter& converter, int outChannels, int samples,
                              int shift, int gain) {
  const int channels = converter.channels();
  int16_t* in = m_converted.data();
  const int frames = converter.produce(instance, in, samples / outChannels);
  if (converter.finished()) instance.stopped = true;
  if (gain <= 0) return;
  int64_t* acc = m_accumulator.data();
  if (channels == outChannels) {
    accumulate(acc, frames * channels, false, shift, [&](int k) { return in[k] * gain; });
  } else if (channels == 1) {
    accumulate(acc, frames, true, shift, [&](int k) { return in[k] * gain; });
  } else {
    accumulate(acc, frames, false, shift + 1, [&](int k) { return int64_t(in[2 * k] + in[2 * k + 1]) * gain; });
  }
}

// One pass over the instances that are neither paused nor stopped, after the queue joined the playing list.
void AudioMixer::mixAll(int scratchBytes, int samples, bool wideOutput, bool stereoOut) {
  prepare(scratchBytes, samples);
  flushQueueAndRemoveEndedClips();
  for (AudioClipInstance& instance : m_playing) {
    if (instance.paused.load(std::memory_order_relaxed) || instance.stopped.load(std::memory_order_relaxed)) continue;
    mixInstance(instance, stereoOut, samples, wideOutput ? 0 : 8);
  }
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& configuration, void* out, int bytes) {
  const int samples = bytes / 2;
  mixAll(bytes, samples, true, configuration.channels == 2);
  unsigned char* o = static_cast<unsigned char*>(out);
  const int64_t* acc = m_accumulator.data();
  for (int k = 0; k < samples; ++k) {
    const int a = int(acc[k] < -32768 ? -32768 : acc[k] > 32767 ? 32767 : acc[k]);
    o[2 * k] = static_cast<unsigned char>(a);
    o[2 * k + 1] = static_cast<unsigned char>(a >> 8);
  }
}

void AudioMixer::mixUnlimited8(const AudioConfiguration& configuration, void* out, int bytes) {
  mixAll(bytes * 2, bytes, false, configuration.channels == 2);
  unsigned char* o = static_cast<unsigned char*>(out);
  const int64_t* acc = m_accumulator.data();
  for (int k = 0; k < bytes; ++k) {
    const int64_t a = acc[k] + 128;
    o[k] = static_cast<unsigned char>(a < 0 ? 0 : a > 255 ? 255 : a);
  }
}

void AudioMixer::mixUnlimited8to16(const AudioConfiguration& configuration, void* out, int bytes) {
  // 16-bit output mixes 8-bit clips at the same scale whichever entry is used.
  mixUnlimited16(configuration, out, bytes);
}

}  // namespace audio
