// Fuzz target of the sound reader: every input is read as a WAV file and as an MP3 file, whole and after
// seeks, the way clips and the asset manager read sounds, and by two plays in turns (the second started
// while the first is on), as the mixer reads a streamed clip. Refusals are engine exceptions; anything else
// (a crash, a sanitizer report, a hang, an unbounded allocation) is a finding.
//
// Seed corpus (tests/fuzz/corpus/audio_reader): small WAV files of each sample width and channel count made
// by sox, and short MP3 files encoded from them by lame: mono, stereo, variable bit rate, the rates 8000
// (MPEG 2.5), 11025 and 48000, and one with a run of noise in its middle.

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
    // Two plays in turns.
    int first = end / 3, second = 0;
    for (int round = 0; round < 64 && (first < end || second < end); ++round) {
      first += reader.readData(block.data(), first, 1024);
      second += reader.readData(block.data(), second, 1536);
    }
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
