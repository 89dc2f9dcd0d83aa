#pragma once

namespace audio {

/// A PCM format: how many channels, how wide a sample and how many sample frames a second. Copied by value.
struct AudioConfiguration {
  /// 1 (mono) or 2 (interleaved stereo).
  int channels = 0;
  /// 8 (unsigned samples, silence 128) or 16 (signed little-endian samples).
  int bitsPerSample = 0;
  /// Sample frames per second, for example 44100.
  int samplesPerSecond = 0;

  /// The all-zero format.
  AudioConfiguration() {}
  /// The given format, fields in declaration order.
  AudioConfiguration(int channels_, int bitsPerSample_, int samplesPerSecond_)
      : channels(channels_), bitsPerSample(bitsPerSample_), samplesPerSecond(samplesPerSecond_) {}
};

}  // namespace audio
