#pragma once

// Helpers of the audio tests: a scratch directory, runs of sox, lame and mpg123 that make and decode the
// test's sounds, little-endian writers for hand-made files, and the reader's data read whole.

#include <audio/AudioClip.h>
#include <audio/AudioReader.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/FilterInputStream.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <lang/Throwable.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/SharedTestSupport.h"

namespace audiotest {

using Bytes = std::vector<unsigned char>;

/// Scratch directories and whole files (shared with the other suites).
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("audiotest") {}
};
using testsupport::messageOf;
using testsupport::put16;
using testsupport::put32;
using testsupport::readFile;
using testsupport::writeFile;

/// The log lines that the library handed to the host so far, in order (test_audio is the host: it offers
/// game_host_log and keeps them here).
std::vector<std::string>& hostLogLines();

/// Runs a shell command quietly; its exit status.
inline int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

/// What a shell command prints on standard output, without the trailing line feeds; empty when it fails.
inline std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::string();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

/// The samples sox reads from a file, as raw bytes in the file's own encoding (plus any sox options).
inline Bytes soxRaw(const std::string& path, const std::string& scratch, const std::string& options = "") {
  if (run("sox '" + path + "' -t raw " + options + " '" + scratch + "'") != 0) return Bytes();
  return readFile(scratch);
}

/// An MP3 that lame encodes from a sound that sox makes (a tone unless said otherwise: any of sox's synth sounds,
/// such as "whitenoise", the same on every run) in the given format and length; empty when a tool fails.
inline Bytes encodedMp3(int rate, int channels, double seconds, const std::string& lameOptions,
                        const std::string& sound = "sine 500") {
  TempDir dir;
  const std::string wav = dir.file("e.wav"), mp3 = dir.file("e.mp3");
  if (run("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + wav + "' synth " +
          std::to_string(seconds) + " " + sound) != 0 ||
      run("lame --quiet " + lameOptions + " '" + wav + "' '" + mp3 + "'") != 0)
    return Bytes();
  return readFile(mp3);
}

/// The 16-bit PCM that the mpg123 command decodes from an MP3 file.
inline Bytes mpg123Raw(const std::string& path, const std::string& scratch) {
  if (run("mpg123 -q -O '" + scratch + "' '" + path + "'") != 0) return Bytes();
  return readFile(scratch);
}

/// A stream that counts the seeks that reach it.
class SeekCountingStream : public io::FilterInputStream {
 public:
  explicit SeekCountingStream(io::InputStream* in) : io::FilterInputStream(in) {}
  bool seek(int offset, SeekMode mode) override {
    ++seeks;
    return io::FilterInputStream::seek(offset, mode);
  }
  int seeks = 0;
};

/// A stream that counts the bytes read through it.
class ReadCountingStream : public io::FilterInputStream {
 public:
  explicit ReadCountingStream(io::InputStream* in) : io::FilterInputStream(in) {}
  int read(void* data, int size) override {
    const int got = io::FilterInputStream::read(data, size);
    if (got > 0) bytesRead += got;
    return got;
  }
  int64_t bytesRead = 0;
};

/// A streamed MP3 clip over a stream that counts the bytes its decoders take in.
struct CountedMp3Clip {
  explicit CountedMp3Clip(const Bytes& mp3)
      : bytes(new io::ByteArrayInputStream(mp3.data(), int(mp3.size()))),
        counted(new ReadCountingStream(bytes)),
        clip(new audio::AudioClip(nullptr, counted, io::FILEFORMAT_MP3)) {}
  lang::Ptr<io::ByteArrayInputStream> bytes;
  lang::Ptr<ReadCountingStream> counted;
  lang::Ptr<audio::AudioClip> clip;
};

inline void putId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

/// Appends a chunk: identifier, body size, body, and the pad byte after an odd body when asked.
inline void putChunk(Bytes& b, const char* id, const Bytes& body, bool pad = true) {
  putId(b, id);
  put32(b, unsigned(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && (body.size() & 1)) b.push_back(0);
}

/// The 16-byte body of a PCM fmt chunk.
inline Bytes fmtBody(int channels, int bits, int rate, int tag = 1) {
  Bytes f;
  put16(f, unsigned(tag));
  put16(f, unsigned(channels));
  put32(f, unsigned(rate));
  put32(f, unsigned(rate * channels * bits / 8));
  put16(f, unsigned(channels * bits / 8));
  put16(f, unsigned(bits));
  return f;
}

/// A RIFF/WAVE file around the given chunks (the RIFF size is filled in).
inline Bytes riff(const Bytes& chunks) {
  Bytes b;
  putId(b, "RIFF");
  put32(b, unsigned(chunks.size() + 4));
  putId(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

/// Bytes counting up from the start value, as sample data that shows any shift or loss.
inline Bytes ramp(size_t n, unsigned start = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(start + i * 7 + (i >> 8));
  return b;
}

/// Polls the condition every 2 milliseconds until it holds (true) or the seconds have passed (false). The
/// default only ends a hang: a loaded machine running the sanitizer builds never comes near it.
template <class Condition>
bool waitUntil(Condition condition, double seconds = 120.0) {
  for (int waited = 0; waited < int(seconds * 500); ++waited) {
    if (condition()) return true;
    lang::Thread::sleep(2);
  }
  return condition();
}

/// Everything the reader gives from offset 0 on, in reads of the given piece size at increasing offsets,
/// until a read returns fewer bytes than asked.
inline Bytes readAll(audio::AudioReader& reader, int piece = 4096) {
  Bytes out;
  for (;;) {
    const size_t at = out.size();
    out.resize(at + size_t(piece));
    const int got = reader.readData(out.data() + at, int(at), piece);
    EXPECT_GE(got, 0);
    out.resize(at + size_t(got > 0 ? got : 0));
    if (got != piece) return out;
  }
}

}  // namespace audiotest
