#pragma once

#include <audio/AudioConfiguration.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

#include <atomic>

struct mpg123_handle_struct;

namespace audio {

/// Reads the PCM data of one sound from a stream: WAV files (RIFF/WAVE with PCM data), raw PCM bytes whose
/// format the caller states, and MP3 files, decoded through libmpg123's feed interface.
///
/// Construction (or reset) reads the header; then the format getters answer and readData() returns decoded
/// bytes from any byte offset of the decoded data, positioning the stream (and the MP3 decoder) itself. The
/// reader does not own the stream: its owner keeps it alive longer than the reader. A reader has no lock and
/// is used by one thread at a time.
///
/// Each play of an MP3 clip decodes with a decoder of its own (a PlayDecoder, which the play's cursor keeps):
/// plays of one clip, reading at alternating offsets, each decode in order as one play alone does, and no
/// play moves another's decoder, however many plays there are. Reads without a play (a sound decoded whole,
/// reads at any offset) share up to MP3_DECODERS decoders, each with its own place in the file, and read on
/// with the one that stands at the requested offset; a read where none stands brings the nearest one behind
/// it forward, or a new one from the start. A decoder reaches an offset by decoding up to it, so a read at
/// any offset gives the bytes that reads in order give there, damaged data included.
///
/// Damaged and unsupported files are refused with an exception whose message names the stream; a WAV
/// without a data chunk and MP3 decoding errors inside the data are not errors: they yield no data or fewer
/// bytes.
class AudioReader : public lang::Object {
 public:
  /// Bytes of the area that holds a WAV file's fmt chunk; a larger (or a shorter than 16 bytes) fmt chunk is
  /// refused.
  static constexpr int FMT_AREA_BYTES = 128;
  /// Largest piece of input handed to the MP3 decoder at once.
  static constexpr int MP3_INPUT_BYTES = 2048;
  /// Room for the decoded bytes that an MP3 seek passes over, one piece at a time.
  static constexpr int MP3_SKIP_BYTES = 8192;
  /// Most MP3 decoders that the reads without a play share.
  static constexpr int MP3_DECODERS = 16;
  /// Most MP3 decoders that the plays of one reader hold at once (each takes about 60 KB). A play beyond
  /// them gets none: its reads give nothing, so it ends at once, as a play that a track's limit refuses; no
  /// play ever takes the decoder of another.
  static constexpr int MP3_PLAY_DECODERS = 64;

  class PlayDecoder;

  /// No stream and every field 0; reads nothing until reset() gives it a stream.
  AudioReader();
  /// Raw PCM in the given format: the whole rest of the stream is the data.
  AudioReader(io::InputStream* stream, const AudioConfiguration& configuration);
  /// A file of the given format: io::FILEFORMAT_WAV, io::FILEFORMAT_MP3, or io::FILEFORMAT_UNKNOWN (0), which
  /// takes the whole stream as raw data with an all-zero configuration.
  AudioReader(io::InputStream* stream, io::FileFormat format);
  /// Releases the MP3 decoder, if any.
  ~AudioReader() override;

  /// Starts over on the stream: stores it and the format, clears every other field and reads the header.
  /// Format 0 takes the configuration as raw PCM; formats other than 0, WAV and MP3 throw io::IOException
  /// "Unsupported audio file format while reading {0}".
  void reset(io::InputStream* stream, io::FileFormat format, const AudioConfiguration& configuration);

  /// The WAV format tag of the data: 1 (PCM) for WAV and raw readers, 0 for MP3.
  int audioFormat() const { return m_audioFormat; }
  /// Channel count.
  int channels() const { return m_channels; }
  /// Sample frames per second.
  int sampleRate() const { return m_sampleRate; }
  /// Bytes per second; 0 for MP3.
  int byteRate() const { return m_byteRate; }
  /// Bytes per sample frame; 0 for MP3.
  int blockAlign() const { return m_blockAlign; }
  /// Sample width in bits (for MP3 the decoder's output width: 8, 16 or 32).
  int bitsPerSample() const { return m_bitsPerSample; }
  /// Bytes of PCM data, whole sample frames; -1 when not known in advance (MP3). Never more than the stream
  /// holds after the header.
  int dataSize() const { return m_dataSize; }

  /// Writes up to count bytes of decoded data, starting at the byte offset of the decoded data, into the
  /// buffer; returns how many it wrote, 0 at the end (and for a negative offset or count).
  int readData(void* buffer, int offset, int count);
  /// readData() for one play, which keeps its place in decoder between its reads: an MP3 play decodes with
  /// a decoder of its own, made on its first read (and again when decoder holds another reader's, as a
  /// composite clip's cursor may); a play that finds MP3_PLAY_DECODERS held gets no decoder and 0. Other
  /// formats read as readData() does and leave decoder empty.
  int readData(void* buffer, int offset, int count, lang::Ptr<PlayDecoder>& decoder);

  /// Reads exactly count bytes or throws io::IOException "Failed to read {0} bytes from {1}".
  static void readFully(io::InputStream* stream, void* buffer, int count);
  /// The little-endian unsigned 16-bit value at the byte offset of the buffer.
  static int getUInt16LE(const void* buffer, int offset);
  /// The little-endian 32-bit value at the byte offset of the buffer (values from 2^31 up come out negative).
  static int getUInt32LE(const void* buffer, int offset);

  /// The number of live MP3 readers that hold a decoder; libmpg123 is initialised while it is above 0.
  static int decoderUsers();
  /// Logs, on the calling thread, what reads of plays left for the log: "WARN: The MP3 file NAME plays 64
  /// times at once, as many as one file may: a further play of it ends at once, silent", once per reader. Plays
  /// are read where they are mixed, on the audio thread, which only marks the reader (without allocating), and
  /// the host takes its log lines on one thread; the mixer calls this from its control operations, on the
  /// host's thread.
  static void logPlayWarnings();

  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

 private:
  io::InputStream* m_stream;
  io::FileFormat m_fileFormat;
  int m_audioFormat;
  int m_channels;
  int m_sampleRate;
  int m_byteRate;
  int m_blockAlign;
  int m_bitsPerSample;
  int m_dataSize;
  int m_dataOffset;
  /// One MP3 decoder and where it stands.
  struct Mp3Decoder {
    mpg123_handle_struct* handle = nullptr;
    /// Byte offset of the decoded data that the decoder delivers next.
    int decodedPosition = 0;
    /// Byte offset in the stream of the next input the decoder takes.
    int inputPosition = 0;
    /// When the decoder last read (a count of the reader's reads).
    unsigned lastUse = 0;
  };
  Mp3Decoder m_decoders[MP3_DECODERS];
  int m_decoderCount;
  /// Where the stream stands, as the MP3 decoders left it.
  int m_streamPosition;
  unsigned m_reads;
  /// Whether this reader holds one count of sm_refCount.
  bool m_decoderUser;
  /// Decoders held by plays; they go with the plays' cursors, on either thread.
  std::atomic<int> m_playDecoders;
  /// Counts the resets, so that a play's decoder of an earlier stream is not read on.
  int m_generation;
  /// Whether a play found MP3_PLAY_DECODERS held since the last reset (the log says so once).
  std::atomic<bool> m_playLimitMet;
  /// The mark that a play leaves when it finds MP3_PLAY_DECODERS held (made with an MP3 header, on the host's
  /// thread, so that the audio thread that leaves it allocates nothing).
  struct PlayLimitMark;
  lang::Ptr<PlayLimitMark> m_playLimitMark;

  /// MP3 readers holding the library; guarded by a process-wide lock, since readers die on any thread.
  static int sm_refCount;
  /// The marks left since logPlayWarnings() last took them, newest first; each holds a reference to itself.
  static std::atomic<PlayLimitMark*> sm_playLimitMarks;

  void readHeader_wav();
  void readHeader_raw(const AudioConfiguration& configuration);
  int wholeFrames(int size) const;
  void init_mp3();
  void readHeader_mp3();
  int readData_wav(void* buffer, int offset, int count);
  int readData_mp3(void* buffer, int offset, int count);
  void deinit_mp3();
  bool startFeed_mp3(mpg123_handle_struct* handle);
  mpg123_handle_struct* newDecoder_mp3(bool report);
  lang::Ptr<PlayDecoder> newPlayDecoder_mp3();
  void markPlayLimit();
  Mp3Decoder* pick_mp3(int position);
  bool seek_mp3(Mp3Decoder& decoder, int position);
  bool restart_mp3(Mp3Decoder& decoder);
  int decode_mp3(Mp3Decoder& decoder, unsigned char* out, int count);
  [[noreturn]] void throwUnsupported() const;
};

/// The MP3 decoder of one play: made by the reader on the play's first read and kept by the play's cursor
/// (AudioClipCursor::decoder), so that only that play's reads move it. It goes with the cursor, on whichever
/// thread that happens, and keeps the reader (and so libmpg123) alive until then.
class AudioReader::PlayDecoder : public lang::Object {
 public:
  /// Releases the decoder and the reader.
  ~PlayDecoder() override;

  PlayDecoder(const PlayDecoder&) = delete;
  PlayDecoder& operator=(const PlayDecoder&) = delete;

 private:
  friend class AudioReader;
  explicit PlayDecoder(AudioReader* reader);

  lang::Ptr<AudioReader> m_reader;
  Mp3Decoder m_decoder;
  int m_generation;
};

}  // namespace audio
