#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioReader.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace audio {

class AudioClipCursor;
class AudioOutput;

/// A source of PCM bytes that the mixer pulls from while the clip plays: the stream the bytes come from and
/// the reader that knows its format. A clip holds no play position: every play reads through a cursor of
/// its own, so one clip can be played by several instances at once.
///
/// Clips are made on the host thread; a playing clip is read on the audio thread (a streamed clip reads its
/// file, or decodes its MP3, there) and must not be read from the host thread at the same time. A clip does
/// not check its format against the output's: the mixer does that when the clip is played.
class AudioClip : public lang::Object {
 public:
  /// Streamed clip: opens the file (the resource pack's redirection applies) and reads its header, in the
  /// format that the name's extension gives; the PCM bytes are read from the open file only while the clip
  /// plays. The output is not used. Throws the stream's and the reader's exceptions.
  AudioClip(AudioOutput* output, const lang::String& fileName);
  /// In-memory clip: a copy of size bytes of PCM data in the given format (the caller keeps its bytes).
  AudioClip(AudioOutput* output, const void* data, int size, const AudioConfiguration& configuration);
  /// A clip over the given stream, read in the given format; the clip keeps a counted reference to the
  /// stream. Throws the reader's exceptions.
  AudioClip(AudioOutput* output, io::InputStream* stream, io::FileFormat format);
  /// Releases the reader, then the stream.
  ~AudioClip() override;

  /// Reads up to count bytes at the cursor's position into the buffer and moves the cursor on by what it
  /// got; returns that count, 0 when the clip is exhausted at this position. Runs on the audio thread while
  /// the clip plays; passes the reader's exceptions.
  virtual int getData(void* buffer, int count, AudioClipCursor* cursor);
  /// The format tag of the data: 1 (PCM) for WAV and raw clips, 0 for MP3 clips.
  virtual int audioFormat() const;
  /// Channel count: 1 or 2.
  virtual int channels() const;
  /// Sample frames per second.
  virtual int sampleRate() const;
  /// Bytes per second (0 for MP3 clips).
  virtual int byteRate() const;
  /// Bytes per sample frame (0 for MP3 clips).
  virtual int blockAlign() const;
  /// Bits per sample: 8 or 16 (MP3 clips: the decoder's width, 8, 16 or 32).
  virtual int bitsPerSample() const;
  /// Bytes of PCM data; -1 when not known in advance (MP3 clips).
  virtual int dataSize() const;

  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

 protected:
  /// No stream and no reader: the base of the composite clip.
  AudioClip();

 private:
  lang::Ptr<io::InputStream> m_stream;
  lang::Ptr<AudioReader> m_reader;
};

}  // namespace audio
