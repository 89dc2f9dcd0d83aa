#pragma once

#include <audio/AudioConfiguration.h>
#include <lang/String.h>

namespace audio {

/// Writes PCM bytes as a sound file.
class AudioWriter {
 public:
  /// Writes the data as the file kind that the name's extension gives; only WAV is written, any other name
  /// throws lang::Exception "Trying to write unsupported audio fileformat".
  static void write(const lang::String& fileName, const AudioConfiguration& configuration, const void* data, int size);
  /// Writes a WAV file: the 44-byte RIFF/WAVE header of PCM data in the given format, then the size bytes
  /// unchanged. Throws the file stream's exceptions, and lang::Exception for a negative size or null data.
  static void writeWav(const lang::String& fileName, const AudioConfiguration& configuration, const void* data,
                       int size);
};

}  // namespace audio
