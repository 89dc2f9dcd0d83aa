/*
 * Wraps a stream and an AudioReader over it. Each constructor picks the stream kind and how the
 * reader learns the format. getData() reads at a caller's cursor and moves that cursor, so the
 * clip itself keeps no position. A clip made by the protected constructor has no reader: it reads
 * nothing and reports 0 for every format query.
 */
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>

namespace audio {

AudioClip::AudioClip() {}

AudioClip::AudioClip(AudioOutput*, const lang::String& fileName) {
  m_stream = new io::FileInputStream(fileName);
  m_reader = new AudioReader(m_stream, io::guessFileFormat(fileName));
}

AudioClip::AudioClip(AudioOutput*, const void* data, int size, const AudioConfiguration& configuration) {
  m_stream = new io::ByteArrayInputStream(data, size);
  m_reader = new AudioReader(m_stream, configuration);
}

AudioClip::AudioClip(AudioOutput*, io::InputStream* stream, io::FileFormat format) {
  m_stream = stream;
  m_reader = new AudioReader(m_stream, format);
}

AudioClip::~AudioClip() {
  // The reader was built over the stream, so it is released before the stream.
  m_reader = nullptr;
  m_stream = nullptr;
}

int AudioClip::getData(void* buffer, int count, AudioClipCursor* cursor) {
  // A clip without a reader always reports itself exhausted.
  if (!m_reader) return 0;
  const int got = m_reader->readData(buffer, cursor->position, count, cursor->decoder);
  // Only the bytes actually read advance the cursor, so the next read continues exactly where this
  // one stopped.
  cursor->position += got;
  return got;
}

int AudioClip::audioFormat() const { return m_reader ? m_reader->audioFormat() : 0; }
int AudioClip::channels() const { return m_reader ? m_reader->channels() : 0; }
int AudioClip::sampleRate() const { return m_reader ? m_reader->sampleRate() : 0; }
int AudioClip::byteRate() const { return m_reader ? m_reader->byteRate() : 0; }
int AudioClip::blockAlign() const { return m_reader ? m_reader->blockAlign() : 0; }
int AudioClip::bitsPerSample() const { return m_reader ? m_reader->bitsPerSample() : 0; }
int AudioClip::dataSize() const { return m_reader ? m_reader->dataSize() : 0; }

}  // namespace audio
