// Clips, composite clips, cursors and instance records: the same sound read through every kind of clip, plays
// that keep their own positions, and composites that read their parts in order.

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/CompositeAudioClip.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"

namespace {

using audiotest::Bytes;
using lang::Ptr;

// Everything a clip gives through one cursor, in reads of the given size.
Bytes drain(audio::AudioClip& clip, int piece, audio::AudioClipCursor* cursor = nullptr) {
  // A cursor given by the caller is reused, so its position carries over between calls; otherwise
  // a fresh cursor starts at the clip's beginning.
  Ptr<audio::AudioClipCursor> own = cursor ? cursor : new audio::AudioClipCursor();
  Bytes out;
  for (;;) {
    // One byte more than requested, preset to 0xA5, acts as a sentinel: a clip that writes past
    // piece bytes changes it.
    Bytes buffer(size_t(piece) + 1, 0xA5);
    const int got = clip.getData(buffer.data(), piece, own);
    EXPECT_LE(got, piece);
    EXPECT_EQ(0xA5, buffer[size_t(piece)]) << "written past the request";
    // A read of 0 or less ends the drain, after the sentinel has been checked for that read too.
    if (got <= 0) return out;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
}

// The sizes of the successive reads of the given size until the clip is exhausted.
std::vector<int> readSizes(audio::AudioClip& clip, int piece, audio::AudioClipCursor& cursor) {
  std::vector<int> sizes;
  Bytes buffer(static_cast<size_t>(piece), 0);
  // At most 100 reads, so a clip that never returns 0 fails the comparison instead of hanging the
  // test.
  for (int guard = 0; guard < 100; ++guard) {
    const int got = clip.getData(buffer.data(), piece, &cursor);
    sizes.push_back(got);
    if (got == 0) break;
  }
  return sizes;
}

// In-memory clips take raw sample bytes with no file header; the default format is stereo, 16
// bits, 44100 Hz.
Ptr<audio::AudioClip> rawClip(const Bytes& bytes, audio::AudioConfiguration configuration = {2, 16, 44100}) {
  return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), configuration);
}

class ClipKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.valid());
    wav = dir.file("clip.wav");
    mp3 = dir.file("clip.mp3");
    // Needs the sox and lame tools on the path. 0.4 s of stereo 16-bit sound at 22050 Hz is 22050
    // × 0.4 × 4 = 35280 bytes of samples, well above the 20000 checked below.
    ASSERT_EQ(0, audiotest::run("sox -n -r 22050 -c 2 -b 16 '" + wav + "' synth 0.4 sine 700"));
    // The MP3 is encoded from the same WAV, so each test loop covers a compressed format besides
    // plain PCM.
    ASSERT_EQ(0, audiotest::run("lame --quiet -b 64 '" + wav + "' '" + mp3 + "'"));
  }
  audiotest::TempDir dir;
  std::string wav, mp3;
};

TEST_F(ClipKinds, StreamedInMemoryAndStreamClipsReadTheSameBytes) {
  for (const std::string& file : {wav, mp3}) {
    Ptr<audio::AudioClip> streamed = new audio::AudioClip(nullptr, lang::String(file.c_str()));
    const Bytes fromFile = drain(*streamed, 4096);
    ASSERT_GT(fromFile.size(), 20000u) << file;

    // Decoded whole the way the asset manager does it, then kept in memory.
    Ptr<audio::AudioClip> inMemory = new audio::AudioClip(
        nullptr, fromFile.data(), int(fromFile.size()),
        audio::AudioConfiguration(streamed->channels(), streamed->bitsPerSample(), streamed->sampleRate()));
    // Pieces of 1000 instead of 4096 show that the in-memory clip gives the same bytes whatever
    // the read size.
    EXPECT_EQ(fromFile, drain(*inMemory, 1000)) << file;
    EXPECT_EQ(int(fromFile.size()), inMemory->dataSize());

    const Bytes bytes = audiotest::readFile(file);
    Ptr<io::InputStream> stream = new io::ByteArrayInputStream(bytes.data(), int(bytes.size()));
    // The third kind reads from a stream that is already open, with the format guessed from the
    // file's name.
    Ptr<audio::AudioClip> overStream = new audio::AudioClip(nullptr, stream, io::guessFileFormat(file.c_str()));
    EXPECT_EQ(fromFile, drain(*overStream, 3333)) << file;

    EXPECT_EQ(2, streamed->channels());
    EXPECT_EQ(22050, streamed->sampleRate());
    EXPECT_EQ(16, streamed->bitsPerSample());
  }
  Ptr<audio::AudioClip> wavClip = new audio::AudioClip(nullptr, lang::String(wav.c_str()));
  Ptr<audio::AudioClip> mp3Clip = new audio::AudioClip(nullptr, lang::String(mp3.c_str()));
  // WAV format tag 1 is PCM; byte rate is 22050 Hz × 2 channels × 2 bytes = 88200, and a block is
  // 2 × 2 = 4 bytes.
  EXPECT_EQ(1, wavClip->audioFormat());
  EXPECT_EQ(88200, wavClip->byteRate());
  EXPECT_EQ(4, wavClip->blockAlign());
  // For MP3 the format tag and byte rate are 0, and the size is -1 because it is only known after
  // decoding.
  EXPECT_EQ(0, mp3Clip->audioFormat());
  EXPECT_EQ(-1, mp3Clip->dataSize());
  EXPECT_EQ(0, mp3Clip->byteRate());
}

TEST_F(ClipKinds, PlaysOfOneClipKeepTheirOwnPositions) {
  for (const std::string& file : {wav, mp3}) {
    Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, lang::String(file.c_str()));
    const Bytes whole = drain(*clip, 4096);
    // The second play starts while the first is 10000 bytes in; reads alternate between them.
    audio::AudioClipCursor first, second;
    Bytes a(10000), b;
    ASSERT_EQ(10000, clip->getData(a.data(), 10000, &first));
    // 1764 bytes are 441 whole frames of 4 bytes.
    Bytes piece(1764);
    for (;;) {
      const int gotA = clip->getData(piece.data(), int(piece.size()), &first);
      a.insert(a.end(), piece.begin(), piece.begin() + gotA);
      const int gotB = clip->getData(piece.data(), int(piece.size()), &second);
      b.insert(b.end(), piece.begin(), piece.begin() + gotB);
      // The first play runs out 10000 bytes before the second and then adds 0-byte reads, so the
      // loop stops only when both are done.
      if (gotA == 0 && gotB == 0) break;
    }
    EXPECT_EQ(whole, a) << file;
    EXPECT_EQ(whole, b) << file;
    // A plain clip counts its position in bytes delivered and leaves clipIndex at 0.
    EXPECT_EQ(int(whole.size()), first.position);
    EXPECT_EQ(0, first.clipIndex);
  }
}

TEST(AudioClip, EmptyInMemoryClipEndsAtOnce) {
  Ptr<audio::AudioClip> empty = rawClip(Bytes());
  audio::AudioClipCursor cursor;
  char buffer[16];
  EXPECT_EQ(0, empty->getData(buffer, 16, &cursor));
  EXPECT_EQ(0, cursor.position);
  EXPECT_EQ(0, empty->dataSize());
}

TEST(AudioClip, InMemoryClipKeepsItsOwnCopy) {
  Bytes bytes = audiotest::ramp(64);
  const Bytes original = bytes;
  Ptr<audio::AudioClip> clip = rawClip(bytes);
  // Overwriting the source after construction shows that the clip read from its own copy.
  bytes.assign(bytes.size(), 0);
  EXPECT_EQ(original, drain(*clip, 64));
}

TEST(AudioClip, MissingAndUnsupportedFilesAreRefused) {
  // A missing file is refused when the clip is made, not at its first read.
  EXPECT_THROW(audio::AudioClip(nullptr, lang::String("/nonexistent/sound.wav")), io::IOException);
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string png = dir.file("picture.png");
  audiotest::writeFile(png, audiotest::ramp(100));
  try {
    audio::AudioClip clip(nullptr, lang::String(png.c_str()));
    FAIL() << "a PNG became a clip";
  } catch (const io::IOException& e) {
    EXPECT_EQ("Unsupported audio file format while reading " + png, audiotest::messageOf(e));
  }
}

TEST(CompositeAudioClip, ReadsItsPartsInOrderEndingShortAtPartBoundaries) {
  // Two different ramps, so bytes from the wrong part or in the wrong order would show in the
  // comparison at the end.
  const Bytes first = audiotest::ramp(1000, 1), second = audiotest::ramp(1000, 77);
  lang::Array<Ptr<audio::AudioClip>> parts;
  parts.add(rawClip(first));
  parts.add(rawClip(second));
  Ptr<audio::CompositeAudioClip> composite = new audio::CompositeAudioClip(nullptr, parts);

  struct Case {
    int piece;
    std::vector<int> sizes;
  };
  // No read crosses a part boundary. Pieces of 600 give 600, then the 400 left in part 0, and the
  // same again in part 1; a piece of 3000 still gets only 1000 per read; a final 0 marks the end.
  for (const Case& c : {Case{600, {600, 400, 600, 400, 0}}, Case{500, {500, 500, 500, 500, 0}},
                        Case{1000, {1000, 1000, 0}}, Case{3000, {1000, 1000, 0}}}) {
    audio::AudioClipCursor cursor;
    EXPECT_EQ(c.sizes, readSizes(*composite, c.piece, cursor)) << "pieces of " << c.piece;
    // At the end the cursor stays at the end of the last part instead of wrapping to part 0.
    EXPECT_EQ(1, cursor.clipIndex) << "the cursor stays on the last part";
    EXPECT_EQ(1000, cursor.position);
  }
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  // 333 does not divide 1000 (1000 = 3 × 333 + 1), so reads come out short at each part's end.
  EXPECT_EQ(both, drain(*composite, 333));
}

TEST(CompositeAudioClip, FormatIsPartZerosAndSizeIsTheSum) {
  lang::Array<Ptr<audio::AudioClip>> parts;
  // Part 0 is mono, 8 bits, 8000 Hz: a block is 1 × 1 = 1 byte and the byte rate is 8000 × 1 =
  // 8000.
  parts.add(rawClip(audiotest::ramp(1000), {1, 8, 8000}));
  parts.add(rawClip(audiotest::ramp(2000), {2, 16, 44100}));
  Ptr<audio::CompositeAudioClip> composite = new audio::CompositeAudioClip(nullptr, parts);
  // The sum of the parts: 1000 + 2000.
  EXPECT_EQ(3000, composite->dataSize());
  audio::AudioClipCursor cursor;
  Bytes buffer(1500);
  composite->getData(buffer.data(), 1000, &cursor);
  // The first read used up part 0 exactly, so this read is served from part 1.
  composite->getData(buffer.data(), 1500, &cursor);
  EXPECT_EQ(1, cursor.clipIndex);
  // Playback has moved on to the second part; the format still answers for the first part.
  EXPECT_EQ(1, composite->channels());
  EXPECT_EQ(8, composite->bitsPerSample());
  EXPECT_EQ(8000, composite->sampleRate());
  EXPECT_EQ(1, composite->blockAlign());
  EXPECT_EQ(8000, composite->byteRate());
  EXPECT_EQ(1, composite->audioFormat());
}

// MP3 parts, the same clip twice among them: a play's cursor passes from part to part and decodes each
// MP3 part from its start, and a second round through the composite (a loop) does the same.
TEST(CompositeAudioClip, SizeIsUnknownWithAnMp3Part) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string wav = dir.file("p.wav"), mp3 = dir.file("p.mp3"), other = dir.file("q.mp3");
  ASSERT_EQ(0, audiotest::run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.1 sine 300"));
  ASSERT_EQ(0, audiotest::run("lame --quiet '" + wav + "' '" + mp3 + "'"));
  ASSERT_EQ(0, audiotest::run("lame --quiet -b 64 '" + wav + "' '" + other + "'"));
  Ptr<audio::AudioClip> wavClip = new audio::AudioClip(nullptr, lang::String(wav.c_str()));
  Ptr<audio::AudioClip> mp3Clip = new audio::AudioClip(nullptr, lang::String(mp3.c_str()));
  Ptr<audio::AudioClip> otherClip = new audio::AudioClip(nullptr, lang::String(other.c_str()));
  const Bytes wavData = drain(*wavClip, 4096), mp3Data = drain(*mp3Clip, 4096), otherData = drain(*otherClip, 4096);
  // Two MP3 encodings at different bit rates must decode to different bytes, or a case could not
  // tell the parts apart.
  ASSERT_NE(mp3Data, otherData);
  struct Case {
    const char* name;
    std::vector<Ptr<audio::AudioClip>> parts;
    std::vector<const Bytes*> data;
  };
  // The second case places the same MP3 clip object next to itself and again at the end, so each
  // visit must decode it from its start.
  const Case cases[] = {
      {"WAV, MP3", {wavClip, mp3Clip}, {&wavData, &mp3Data}},
      {"MP3, same MP3, WAV, other MP3, MP3",
       {mp3Clip, mp3Clip, wavClip, otherClip, mp3Clip},
       {&mp3Data, &mp3Data, &wavData, &otherData, &mp3Data}},
  };
  for (const Case& c : cases) {
    lang::Array<Ptr<audio::AudioClip>> parts;
    Bytes all;
    for (size_t k = 0; k < c.parts.size(); ++k) {
      parts.add(c.parts[k]);
      all.insert(all.end(), c.data[k]->begin(), c.data[k]->end());
    }
    Ptr<audio::CompositeAudioClip> composite = new audio::CompositeAudioClip(nullptr, parts);
    // A single MP3 part makes the composite's total size unknown.
    EXPECT_EQ(-1, composite->dataSize()) << c.name;
    Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor();
    EXPECT_EQ(all, drain(*composite, 4096, cursor)) << c.name;
    // Both fields are reset by hand to replay the composite through a cursor that has already
    // reached the end; pieces of 3000 move the read boundaries.
    cursor->position = 0;
    cursor->clipIndex = 0;
    EXPECT_EQ(all, drain(*composite, 3000, cursor)) << c.name << ", again through the same cursor";
  }
}

TEST(CompositeAudioClip, EmptyPartsAreRefusedAndNestedCompositesFlattened) {
  try {
    // A composite with no parts is refused at construction.
    audio::CompositeAudioClip empty(nullptr, lang::Array<Ptr<audio::AudioClip>>());
    FAIL() << "an empty composite was made";
  } catch (const lang::Exception& e) {
    EXPECT_EQ("Composite audio clip needs at least one part", audiotest::messageOf(e));
  }
  lang::Array<Ptr<audio::AudioClip>> withNull;
  withNull.add(rawClip(audiotest::ramp(10)));
  // A null part is refused as well.
  withNull.add(nullptr);
  EXPECT_THROW(audio::CompositeAudioClip(nullptr, withNull), lang::Exception);

  const Bytes a = audiotest::ramp(300, 1), b = audiotest::ramp(200, 2), c = audiotest::ramp(100, 3);
  lang::Array<Ptr<audio::AudioClip>> inner;
  inner.add(rawClip(a));
  inner.add(rawClip(b));
  lang::Array<Ptr<audio::AudioClip>> outer;
  outer.add(new audio::CompositeAudioClip(nullptr, inner));
  outer.add(rawClip(c));
  Ptr<audio::CompositeAudioClip> nested = new audio::CompositeAudioClip(nullptr, outer);
  // The inner composite's two parts are taken into the outer one, giving three parts instead of
  // two.
  EXPECT_EQ(3, nested->parts().size());
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  all.insert(all.end(), c.begin(), c.end());
  EXPECT_EQ(all, drain(*nested, 128));
  // 300 + 200 + 100 bytes.
  EXPECT_EQ(600, nested->dataSize());
}

TEST(AudioClipInstance, CopiesShareClipAndCursorAndReleaseThem) {
  Ptr<audio::AudioClip> clip = rawClip(audiotest::ramp(100));
  Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor();
  // Baseline counts, taken while the local Ptrs already hold one reference each.
  const int clipRefs = clip->references(), cursorRefs = cursor->references();
  {
    audio::AudioClipInstance instance;
    EXPECT_EQ(nullptr, instance.clip.ptr());
    EXPECT_EQ(nullptr, instance.cursor.ptr());
    instance.clip = clip;
    instance.cursor = cursor;
    instance.volume = 0.25f;
    instance.id = 7;
    instance.track = 3;
    instance.loop = true;
    instance.paused = true;
    audio::AudioClipInstance copy(instance);
    audio::AudioClipInstance assigned;
    assigned = copy;
    // instance, copy and assigned each hold one reference, three more than the baseline.
    EXPECT_EQ(clipRefs + 3, clip->references());
    EXPECT_EQ(cursorRefs + 3, cursor->references());
    EXPECT_EQ(clip.ptr(), assigned.clip.ptr());
    EXPECT_EQ(cursor.ptr(), assigned.cursor.ptr());
    // volume, paused and stopped are atomics, read with load(); copying passes on their values.
    EXPECT_EQ(0.25f, assigned.volume.load());
    EXPECT_EQ(7, assigned.id);
    EXPECT_EQ(3, assigned.track);
    EXPECT_TRUE(assigned.loop);
    EXPECT_TRUE(assigned.paused.load());
    EXPECT_FALSE(assigned.stopped.load());
  }
  // Leaving the scope releases all three references.
  EXPECT_EQ(clipRefs, clip->references());
  EXPECT_EQ(cursorRefs, cursor->references());
}

}  // namespace
