/*
 * Writes PCM bytes as a WAV file with a 44-byte header. write() accepts only names whose format
 * guess is WAV and passes them to writeWav(), which checks the size, fills the RIFF, fmt and data
 * headers through put16 and put32, and then writes the header and the bytes to a new file.
 */
#include <audio/AudioWriter.h>
#include <io/FileFormat.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>

#include <cstring>

namespace audio {

namespace {

void put16(unsigned char* at, unsigned int v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

// Little-endian 32-bit store in two halves: 0x12345678 becomes the bytes 78 56 34 12.
void put32(unsigned char* at, unsigned int v) {
  put16(at, v & 0xffff);
  put16(at + 2, v >> 16);
}

}  // namespace

void AudioWriter::write(const lang::String& fileName, const AudioConfiguration& configuration, const void* data,
                        int size) {
  if (io::guessFileFormat(fileName) != io::FILEFORMAT_WAV)
    lang::throwError(lang::Exception("Trying to write unsupported audio fileformat"));
  writeWav(fileName, configuration, data, size);
}

void AudioWriter::writeWav(const lang::String& fileName, const AudioConfiguration& configuration, const void* data,
                           int size) {
  // The cap keeps size + 36, the RIFF chunk size, within signed 32 bits; null data passes only
  // with zero bytes.
  if (size < 0 || size > 0x7fffffff - 36 || (size > 0 && !data))
    lang::throwError(lang::Exception(lang::Format("Invalid audio data of {0} bytes for {1}", size, fileName)));
  const unsigned channels = unsigned(configuration.channels);
  const unsigned rate = unsigned(configuration.samplesPerSecond);
  const unsigned bits = unsigned(configuration.bitsPerSample);
  unsigned char header[44];
  memcpy(header, "RIFF", 4);
  put32(header + 4, unsigned(size) + 36);
  memcpy(header + 8, "WAVE", 4);
  memcpy(header + 12, "fmt ", 4);
  put32(header + 16, 16);
  put16(header + 20, 1);
  put16(header + 22, channels);
  put32(header + 24, rate);
  // Byte rate: 2 channels at 44100 Hz and 16 bits give 2*44100*16/8 = 176400.
  put32(header + 28, channels * rate * bits / 8);
  put16(header + 32, channels * bits / 8);
  put16(header + 34, bits);
  memcpy(header + 36, "data", 4);
  put32(header + 40, unsigned(size));

  lang::Ptr<io::FileOutputStream> out = new io::FileOutputStream(fileName);
  out->write(header, 44);
  // Zero bytes leave a header-only file.
  if (size > 0) out->write(data, size);
}

}  // namespace audio
