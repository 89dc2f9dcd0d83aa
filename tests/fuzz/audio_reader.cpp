// Fuzz target of the sound reader: every input is read as a WAV file and as an MP3 file, whole and after
// seeks, the way clips and the asset manager read sounds. Refusals are engine exceptions; anything else
// (a crash, a sanitizer report, a hang, an unbounded allocation) is a finding.
//
// Seed corpus (tests/fuzz/corpus/audio_reader): small WAV files of each sample width and channel count made
// by sox, and short MP3 files (mono, stereo, variable bit rate) encoded from them by lame.

#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Decoded bytes one input may produce before the target stops reading it.
constexpr int OUTPUT_LIMIT = 8 * 1024 * 1024;

void readSound(const uint8_t* data, size_t size, io::FileFormat format) {
  io::ByteArrayInputStream in(data, int(size));
  try {
    audio::AudioReader reader(&in, format);
    std::vector<unsigned char> block(4096);
    int end = 0;
    while (end < OUTPUT_LIMIT) {
      const int got = reader.readData(block.data(), end, int(block.size()));
      if (got <= 0) break;
      end += got;
    }
    // Back to the start, into the middle, and past the end.
    reader.readData(block.data(), 0, 1000);
    reader.readData(block.data(), end / 2, int(block.size()));
    reader.readData(block.data(), end + 4096, 16);
  } catch (const lang::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  readSound(data, size, io::FILEFORMAT_WAV);
  readSound(data, size, io::FILEFORMAT_MP3);
  return 0;
}
