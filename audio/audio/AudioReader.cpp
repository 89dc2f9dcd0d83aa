#include <audio/AudioReader.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
/// The host's log channel (see framework::Log); weak, so that a host without it gets the trace alone.
void game_host_log(const char* line) __attribute__((weak));
}

namespace audio {

// The file's name for the line that the log writes, and the link of the list of marks left.
struct AudioReader::PlayLimitMark : public lang::Object {
  explicit PlayLimitMark(const lang::String& name_) : name(name_) {}
  const lang::String name;
  PlayLimitMark* next = nullptr;
};

int AudioReader::sm_refCount = 0;
std::atomic<AudioReader::PlayLimitMark*> AudioReader::sm_playLimitMarks{nullptr};

namespace {

// A warning about a sound file, on the host's thread: to the engine's trace, and to the host's log when the host
// offers one (where the shell's log lines go as well, without a lock).
void warn(const lang::String& line) {
  lang::Debug::printf("%s", line.c_str());
  if (game_host_log) game_host_log(line.c_str());
}

// Guards sm_refCount together with the library's initialisation and exit: readers are made on the host
// thread and may die on the audio thread.
std::mutex& libraryLock() {
  static std::mutex lock;
  return lock;
}

bool sameId(const unsigned char* chunk, const char* id) { return memcmp(chunk, id, 4) == 0; }

// The sample rates of MPEG-1, MPEG-2 and MPEG-2.5, in the order of the header's rate index.
constexpr int MPEG_RATES[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Bytes of a Layer III frame of the version at the rate of the index and the lowest bit rate, without padding:
// bit rate index 1, 32 kbit/s for MPEG-1 (1152 samples a frame), 8 kbit/s for the others (576).
constexpr int silentFrameBytes(int version, int index) {
  return version == 0 ? 144 * 32000 / MPEG_RATES[0][index] : 72 * 8000 / MPEG_RATES[version][index];
}

// Room for two silent frames at the rate that makes them longest.
constexpr int silentFramesRoom() {
  int room = 0;
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 3; ++i)
      if (2 * silentFrameBytes(v, i) > room) room = 2 * silentFrameBytes(v, i);
  return room;
}
constexpr int SILENT_FRAMES_BYTES = silentFramesRoom();

// Writes two frames of silence into out and returns their length: MPEG Layer III in stereo at the sample rate
// (44100 Hz for a rate that MPEG does not have) and the lowest bit rate, the header's sync, version, layer and
// rate bits set and the side information and main data all zero. The decoder takes a frame once it has seen the
// next one's header, so the first of the two is decoded.
int silentFrames(unsigned char (&out)[SILENT_FRAMES_BYTES], int sampleRate) {
  // The second header byte of each version: sync, version, layer III, no checksum.
  static const unsigned char VERSION_BYTES[3] = {0xFB, 0xF3, 0xE3};
  int version = 0, index = 0;
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 3; ++i)
      if (MPEG_RATES[v][i] == sampleRate) version = v, index = i;
  const int frameBytes = silentFrameBytes(version, index);
  memset(out, 0, size_t(2 * frameBytes));
  for (int f = 0; f < 2; ++f) {
    out[f * frameBytes] = 0xFF;
    out[f * frameBytes + 1] = VERSION_BYTES[version];
    out[f * frameBytes + 2] = static_cast<unsigned char>(0x10 | index << 2);
  }
  return 2 * frameBytes;
}

}  // namespace

AudioReader::AudioReader()
    : m_stream(nullptr),
      m_fileFormat(io::FILEFORMAT_UNKNOWN),
      m_audioFormat(0),
      m_channels(0),
      m_sampleRate(0),
      m_byteRate(0),
      m_blockAlign(0),
      m_bitsPerSample(0),
      m_dataSize(0),
      m_dataOffset(0),
      m_decoderCount(0),
      m_streamPosition(0),
      m_reads(0),
      m_decoderUser(false),
      m_playDecoders(0),
      m_generation(0),
      m_playLimitMet(false) {}

AudioReader::AudioReader(io::InputStream* stream, const AudioConfiguration& configuration) : AudioReader() {
  reset(stream, io::FILEFORMAT_UNKNOWN, configuration);
}

AudioReader::AudioReader(io::InputStream* stream, io::FileFormat format) : AudioReader() {
  reset(stream, format, AudioConfiguration());
}

AudioReader::~AudioReader() { deinit_mp3(); }

void AudioReader::reset(io::InputStream* stream, io::FileFormat format, const AudioConfiguration& configuration) {
  deinit_mp3();
  ++m_generation;
  m_playLimitMet = false;
  m_playLimitMark = nullptr;
  m_stream = stream;
  m_fileFormat = format;
  m_audioFormat = m_channels = m_sampleRate = m_byteRate = m_blockAlign = m_bitsPerSample = 0;
  m_dataSize = m_dataOffset = 0;
  switch (format) {
    case io::FILEFORMAT_WAV:
      readHeader_wav();
      break;
    case io::FILEFORMAT_MP3:
      init_mp3();
      try {
        readHeader_mp3();
      } catch (...) {
        deinit_mp3();
        throw;
      }
      break;
    case io::FILEFORMAT_UNKNOWN:
      readHeader_raw(configuration);
      break;
    default:
      throwUnsupported();
  }
}

int AudioReader::readData(void* buffer, int offset, int count) {
  switch (m_fileFormat) {
    case io::FILEFORMAT_WAV:
      return readData_wav(buffer, offset, count);
    case io::FILEFORMAT_MP3:
      return readData_mp3(buffer, offset, count);
    default:
      throwUnsupported();
  }
}

int AudioReader::readData(void* buffer, int offset, int count, lang::Ptr<PlayDecoder>& decoder) {
  if (m_fileFormat != io::FILEFORMAT_MP3) {
    decoder = nullptr;
    return readData(buffer, offset, count);
  }
  if (offset < 0 || count <= 0) return 0;
  if (!decoder || decoder->m_reader.ptr() != this || decoder->m_generation != m_generation) {
    decoder = nullptr;
    decoder = newPlayDecoder_mp3();
    if (!decoder) return 0;
  }
  Mp3Decoder& own = decoder->m_decoder;
  if (!seek_mp3(own, offset)) return 0;
  return decode_mp3(own, static_cast<unsigned char*>(buffer), count);
}

void AudioReader::readFully(io::InputStream* stream, void* buffer, int count) {
  if (stream->read(buffer, count) != count)
    lang::throwError(io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, stream->toString())));
}

int AudioReader::getUInt16LE(const void* buffer, int offset) {
  const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
  return p[0] | p[1] << 8;
}

int AudioReader::getUInt32LE(const void* buffer, int offset) {
  const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
  return int(unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24);
}

int AudioReader::decoderUsers() {
  std::lock_guard<std::mutex> hold(libraryLock());
  return sm_refCount;
}

void AudioReader::logPlayWarnings() {
  PlayLimitMark* marks = sm_playLimitMarks.exchange(nullptr, std::memory_order_acquire);
  // The marks stand newest first; the log takes them in the order they were left.
  PlayLimitMark* inOrder = nullptr;
  while (marks) {
    PlayLimitMark* next = marks->next;
    marks->next = inOrder;
    inOrder = marks;
    marks = next;
  }
  while (inOrder) {
    PlayLimitMark* mark = inOrder;
    inOrder = mark->next;
    warn(lang::Format("WARN: The MP3 file {0} plays {1} times at once, as many as one file may: a further play of it "
                      "ends at once, silent\n",
                      mark->name, MP3_PLAY_DECODERS)
             .format());
    mark->release();
  }
}

// Leaves the mark of a play that found MP3_PLAY_DECODERS held, once for the reader. This runs on the audio
// thread, which neither allocates nor logs: the mark, made with the header, joins the list that
// logPlayWarnings() takes, and holds a reference to itself until then, however soon the reader goes.
void AudioReader::markPlayLimit() {
  if (m_playLimitMet.exchange(true) || !m_playLimitMark) return;
  PlayLimitMark* mark = m_playLimitMark;
  mark->addReference();
  PlayLimitMark* head = sm_playLimitMarks.load(std::memory_order_relaxed);
  do {
    mark->next = head;
  } while (!sm_playLimitMarks.compare_exchange_weak(head, mark, std::memory_order_release, std::memory_order_relaxed));
}

void AudioReader::throwUnsupported() const {
  lang::String name = m_stream ? m_stream->toString() : lang::String("no stream");
  lang::throwError(io::IOException(lang::Format("Unsupported audio file format while reading {0}", name)));
}

// A RIFF/WAVE file: a 12-byte header, then chunks of a 4-byte identifier, a 32-bit body size and the body.
// The walk stops at the data chunk, leaving the stream at its first byte.
void AudioReader::readHeader_wav() {
  const int startAvailable = m_stream->available();
  unsigned char header[12];
  readFully(m_stream, header, 12);
  if (!sameId(header, "RIFF") || !sameId(header + 8, "WAVE"))
    lang::throwError(lang::Exception(
        lang::Format("Only RIFF/WAVE sounds are currently supported while reading {0}", m_stream->toString())));

  bool fmtSeen = false;
  // The first byte of the next chunk header, when the walk had to read it to look for a pad byte.
  int carried = -1;
  while (carried >= 0 || m_stream->available() > 0) {
    unsigned char chunk[8];
    if (carried >= 0) {
      chunk[0] = static_cast<unsigned char>(carried);
      readFully(m_stream, chunk + 1, 7);
      carried = -1;
    } else {
      readFully(m_stream, chunk, 8);
    }
    const unsigned int size = static_cast<unsigned int>(getUInt32LE(chunk, 4));

    if (sameId(chunk, "fmt ")) {
      if (size < 16 || size > unsigned(FMT_AREA_BYTES))
        lang::throwError(io::IOException(
            lang::Format("Unsupported fmt chunk of {0} bytes while reading {1}", size, m_stream->toString())));
      unsigned char fmt[FMT_AREA_BYTES];
      readFully(m_stream, fmt, int(size));
      m_audioFormat = getUInt16LE(fmt, 0);
      if (m_audioFormat != 1)
        lang::throwError(
            lang::Exception(lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x} while reading {1}",
                                         m_audioFormat, m_stream->toString())));
      m_channels = getUInt16LE(fmt, 2);
      m_sampleRate = getUInt32LE(fmt, 4);
      m_byteRate = getUInt32LE(fmt, 8);
      m_blockAlign = getUInt16LE(fmt, 12);
      m_bitsPerSample = getUInt16LE(fmt, 14);
      fmtSeen = true;
    } else if (sameId(chunk, "data")) {
      if (!fmtSeen)
        lang::throwError(
            lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file {0}", m_stream->toString())));
      const int left = m_stream->available();
      m_dataOffset = startAvailable - left;
      // Writers that stream their output leave the size open (0xFFFFFFFF); a size beyond the file is cut to
      // what the file holds, so that nobody trusts a count the bytes cannot back. Any other size beyond the
      // file means the file was cut short: what is there plays, and the log says so.
      m_dataSize = wholeFrames(size > unsigned(left) ? left : int(size));
      if (size > unsigned(left) && size != 0xFFFFFFFFu)
        warn(lang::Format("WARN: The WAV file {0} is cut short: its data chunk declares {1} bytes and holds {2}\n",
                          m_stream->toString(), size, left)
                 .format());
      return;
    } else {
      const int left = m_stream->available();
      if (size >= unsigned(left)) break;
      if (m_stream->skip(int(size)) != int(size)) break;
    }

    // RIFF pads a chunk of odd size with one zero byte. Chunk identifiers never begin with a zero byte, so
    // a file written without the pad is read as well: a non-zero byte is the next chunk's first.
    if ((size & 1) && m_stream->available() > 0) {
      unsigned char pad;
      readFully(m_stream, &pad, 1);
      if (pad != 0) carried = pad;
    }
  }
  // No data chunk: the reader yields no data.
}

// The size cut to whole sample frames: a cut file's last partial frame would shift every sample of a loop
// after its first wrap by that many bytes.
int AudioReader::wholeFrames(int size) const {
  const int frame = m_channels * ((m_bitsPerSample + 7) / 8);
  return frame > 0 ? size - size % frame : size;
}

void AudioReader::readHeader_raw(const AudioConfiguration& configuration) {
  m_audioFormat = 1;
  m_channels = configuration.channels;
  m_sampleRate = configuration.samplesPerSecond;
  m_bitsPerSample = configuration.bitsPerSample;
  m_blockAlign = m_channels * m_bitsPerSample / 8;
  m_byteRate = m_blockAlign * m_sampleRate;
  const int available = m_stream->available();
  m_dataSize = wholeFrames(available > 0 ? available : 0);
  m_dataOffset = 0;
  m_fileFormat = io::FILEFORMAT_WAV;
}

int AudioReader::readData_wav(void* buffer, int offset, int count) {
  if (offset < 0 || count <= 0 || offset >= m_dataSize) return 0;
  if (count > m_dataSize - offset) count = m_dataSize - offset;
  if (!m_stream->seek(m_dataOffset + offset, io::InputStream::SEEKMODE_BEGIN))
    lang::throwError(io::IOException(
        lang::Format("Failed to seek to byte {0} of {1}", m_dataOffset + offset, m_stream->toString())));
  const int got = m_stream->read(buffer, count);
  return got > 0 ? got : 0;
}

void AudioReader::init_mp3() {
  std::lock_guard<std::mutex> hold(libraryLock());
  if (sm_refCount == 0 && mpg123_init() != MPG123_OK)
    lang::throwError(
        io::IOException(lang::Format("Failed to initialize MPG123 while reading {0}", m_stream->toString())));
  ++sm_refCount;
  m_decoderUser = true;
}

// Opens the decoder's feed at the start of the stream, in the state that every start of every decoder shares.
// mpg123_open_feed clears the bit reservoir, the filter bank's overlap and the synthesis buffers, but not the
// Layer III spectrum arrays, which mpg123_new leaves as the heap held them; and a damaged short block whose bits
// run out inside a group of four values leaves a line or two of its spectrum unwritten and decodes them as they
// were. A new decoder would give there what the heap held, a decoder started over what the last frame of its
// previous round left, which is sound where a file ends loud. A frame of stereo silence writes those arrays whole,
// with zeros, before the feed is opened again for the stream's own bytes; a restart needs it as much as a new
// decoder. Once the header is known the silence has the stream's rate and, mixed down for a mono stream, its
// channel count, so that the decoder's output buffer keeps its size and a restart on the audio thread allocates
// no more than the stream itself makes the library allocate.
bool AudioReader::startFeed_mp3(mpg123_handle_struct* handle) {
  unsigned char silence[SILENT_FRAMES_BYTES];
  const int bytes = silentFrames(silence, m_sampleRate);
  const bool mono = m_channels == 1;
  if (mpg123_open_feed(handle) != MPG123_OK) return false;
  if (mono) mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_MONO_MIX, 0);
  int result = mpg123_decode(handle, silence, size_t(bytes), nullptr, 0, nullptr);
  if (result == MPG123_NEW_FORMAT) result = mpg123_decode(handle, nullptr, 0, nullptr, 0, nullptr);
  if (mono) mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_MONO_MIX, 0);
  return result == MPG123_OK && mpg123_open_feed(handle) == MPG123_OK;
}

// A decoder on the feed interface, quiet: the library's own notes about damaged frames would go to standard
// error without naming the file. When the library cannot make one: null, or with report an exception.
mpg123_handle_struct* AudioReader::newDecoder_mp3(bool report) {
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle || error != MPG123_OK) {
    if (handle) mpg123_delete(handle);
    if (!report) return nullptr;
    lang::throwError(
        io::IOException(lang::Format("Failed to allocate MPG123 while reading {0}", m_stream->toString())));
  }
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (startFeed_mp3(handle)) return handle;
  mpg123_delete(handle);
  if (!report) return nullptr;
  lang::throwError(io::IOException(lang::Format("Failed to open MPG123 feed while reading {0}", m_stream->toString())));
}

// A decoder for a play: the shared decoder that no read has used yet (the header's), else a new one; null
// when the plays hold MP3_PLAY_DECODERS already or the library makes none.
lang::Ptr<AudioReader::PlayDecoder> AudioReader::newPlayDecoder_mp3() {
  if (m_playDecoders.load(std::memory_order_relaxed) >= MP3_PLAY_DECODERS) {
    // Said once for the file, and logged later on the host's thread: this runs on the audio thread while a
    // mixer plays the clip.
    markPlayLimit();
    return nullptr;
  }
  lang::Ptr<PlayDecoder> play = new PlayDecoder(this);
  for (int i = 0; i < m_decoderCount; ++i) {
    if (m_decoders[i].lastUse == 0 && m_decoders[i].decodedPosition == 0) {
      play->m_decoder = m_decoders[i];
      m_decoders[i] = m_decoders[--m_decoderCount];
      break;
    }
  }
  if (!play->m_decoder.handle) play->m_decoder.handle = newDecoder_mp3(false);
  if (!play->m_decoder.handle) return nullptr;
  return play;
}

AudioReader::PlayDecoder::PlayDecoder(AudioReader* reader) : m_reader(reader), m_generation(reader->m_generation) {
  reader->m_playDecoders.fetch_add(1, std::memory_order_relaxed);
}

AudioReader::PlayDecoder::~PlayDecoder() {
  if (m_decoder.handle) mpg123_delete(m_decoder.handle);
  m_reader->m_playDecoders.fetch_sub(1, std::memory_order_relaxed);
}

void AudioReader::readHeader_mp3() {
  m_playLimitMark = new PlayLimitMark(m_stream->toString());
  Mp3Decoder& decoder = m_decoders[0];
  decoder = Mp3Decoder();
  decoder.handle = newDecoder_mp3(true);
  m_decoderCount = 1;
  m_streamPosition = 0;

  unsigned char input[MP3_INPUT_BYTES];
  for (;;) {
    const int got = m_stream->read(input, MP3_INPUT_BYTES);
    // A stream that ends before the first frame is not an MP3 file (or is cut short).
    const int result =
        got > 0 ? mpg123_decode(decoder.handle, input, size_t(got), nullptr, 0, nullptr) : int(MPG123_ERR);
    if (got > 0) m_streamPosition = decoder.inputPosition += got;
    // The first frame's format is new to the decoder unless it is the one the decoder started in: then the
    // frame is decoded at once, and kept for the first read.
    if (result == MPG123_NEW_FORMAT || result == MPG123_OK) break;
    if (result != MPG123_NEED_MORE)
      lang::throwError(
          io::IOException(lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString())));
  }

  long rate = 0;
  int channels = 0, encoding = 0;
  mpg123_getformat(decoder.handle, &rate, &channels, &encoding);
  m_sampleRate = int(rate);
  m_channels = channels;
  if ((encoding & MPG123_ENC_8) == MPG123_ENC_8)
    m_bitsPerSample = 8;
  else if (encoding & MPG123_ENC_16)
    m_bitsPerSample = 16;
  else if (encoding & MPG123_ENC_32)
    m_bitsPerSample = 32;
  else
    lang::throwError(io::IOException(lang::Format("Invalid bits per sample while reading {0}", m_stream->toString())));
  m_dataSize = -1;
}

// Decodes up to count bytes from where the decoder stands, feeding it from its place in the stream as it asks
// for more. Stops short at the end of the stream and at a decoder error.
int AudioReader::decode_mp3(Mp3Decoder& decoder, unsigned char* out, int count) {
  size_t done = 0;
  int result = mpg123_decode(decoder.handle, nullptr, 0, out, size_t(count), &done);
  int total = int(done);
  unsigned char input[MP3_INPUT_BYTES];
  // Where in its input the decoder stood when it last gave an answer that this call asked past.
  off_t askedAt = -1;
  while (total < count) {
    // Two answers carry no data, and the decoder goes on when asked again: a new format (at the start, and
    // where frames of another format follow), and an error where damage is longer than the decoder searches at
    // once for the next frame. The call asks past both (past an error only while it has nothing yet: an error
    // after some data ends it short), so that the data at an offset does not depend on where reads begin: a
    // read that stopped at such an answer would give nothing, and the next read at the same place would go on.
    // Each such answer passed over input; one that passed over none ends the call.
    if (result == MPG123_NEW_FORMAT || (result == MPG123_ERR && total == 0)) {
      const off_t at = mpg123_tell_stream(decoder.handle);
      if (at <= askedAt) break;
      askedAt = at;
      done = 0;
      result = mpg123_decode(decoder.handle, nullptr, 0, out + total, size_t(count - total), &done);
      total += int(done);
      continue;
    }
    if (result != MPG123_NEED_MORE) break;
    // Another decoder may have moved the stream since this one last read.
    if (m_streamPosition != decoder.inputPosition) {
      if (!m_stream->seek(decoder.inputPosition, io::InputStream::SEEKMODE_BEGIN)) break;
      m_streamPosition = decoder.inputPosition;
    }
    const int got = m_stream->read(input, MP3_INPUT_BYTES);
    if (got < 0) {
      lang::Debug::printf("AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d\n", got);
      break;
    }
    if (got == 0) break;
    m_streamPosition = decoder.inputPosition += got;
    done = 0;
    result = mpg123_decode(decoder.handle, input, size_t(got), out + total, size_t(count - total), &done);
    total += int(done);
  }
  decoder.decodedPosition += total;
  return total;
}

// Starts the decoder over at the first byte of the stream, as a new decoder starts.
bool AudioReader::restart_mp3(Mp3Decoder& decoder) {
  if (!startFeed_mp3(decoder.handle)) return false;
  decoder.decodedPosition = 0;
  decoder.inputPosition = 0;
  return true;
}

// The decoder to read at the position with: the one that stands there; else the one that reaches it by
// decoding least (the nearest behind it, or a new one from the start while there is room, which leaves the
// decoders of other plays where they are: on a tie only a decoder that never read is taken); else the one
// used longest ago, started over.
AudioReader::Mp3Decoder* AudioReader::pick_mp3(int position) {
  Mp3Decoder* best = nullptr;
  int bestCost = position;
  for (int i = 0; i < m_decoderCount; ++i) {
    Mp3Decoder& d = m_decoders[i];
    if (d.decodedPosition == position) return &d;
    const int cost = position - d.decodedPosition;
    if (cost > 0 && (cost < bestCost || (cost == bestCost && d.lastUse == 0))) {
      best = &d;
      bestCost = cost;
    }
  }
  if (best) return best;
  if (m_decoderCount < MP3_DECODERS) {
    Mp3Decoder fresh;
    fresh.handle = newDecoder_mp3(false);
    if (fresh.handle) {
      m_decoders[m_decoderCount] = fresh;
      return &m_decoders[m_decoderCount++];
    }
  }
  Mp3Decoder* oldest = &m_decoders[0];
  for (int i = 1; i < m_decoderCount; ++i)
    if (m_reads - m_decoders[i].lastUse > m_reads - oldest->lastUse) oldest = &m_decoders[i];
  return restart_mp3(*oldest) ? oldest : nullptr;
}

// Brings the decoder to a byte offset of the decoded data by decoding up to it: forward from where it
// stands, or from the start for an offset behind it. A seek through the library's frame index would be
// cheaper, but the decoder's filter state then differs from a decode from the start and the samples after
// the seek differ from the same stretch decoded in one go (badly in the first frame, by one step in mono
// for much longer). Like reads in order, the walk goes on past a short piece (damaged data) and fails only
// where the decoder gives nothing more before the offset.
bool AudioReader::seek_mp3(Mp3Decoder& decoder, int position) {
  if (position < decoder.decodedPosition && !restart_mp3(decoder)) return false;
  unsigned char skipped[MP3_SKIP_BYTES];
  while (decoder.decodedPosition < position) {
    const int left = position - decoder.decodedPosition;
    if (decode_mp3(decoder, skipped, left < MP3_SKIP_BYTES ? left : MP3_SKIP_BYTES) == 0) return false;
  }
  return true;
}

int AudioReader::readData_mp3(void* buffer, int offset, int count) {
  if (offset < 0 || count <= 0) return 0;
  Mp3Decoder* decoder = pick_mp3(offset);
  if (!decoder || !seek_mp3(*decoder, offset)) return 0;
  decoder->lastUse = ++m_reads;
  return decode_mp3(*decoder, static_cast<unsigned char*>(buffer), count);
}

void AudioReader::deinit_mp3() {
  for (int i = 0; i < m_decoderCount; ++i) mpg123_delete(m_decoders[i].handle);
  m_decoderCount = 0;
  if (!m_decoderUser) return;
  m_decoderUser = false;
  std::lock_guard<std::mutex> hold(libraryLock());
  if (--sm_refCount == 0) mpg123_exit();
}

}  // namespace audio
