#pragma once

#include <lang/Mutex.h>
#include <lang/Object.h>

namespace audio {

class AudioBufferPump;
class AudioClip;
class AudioClipCursor;

/// A ring buffer that reads ahead from a clip at a cursor, so that a reader (the audio thread) finds the
/// bytes ready; a pump's thread, or the reader itself when the ring runs short, tops it up. Its lock
/// serialises the fills and the hand-outs. The clip and the cursor are not owned: they outlive the buffer.
class AudioBuffer : public lang::Object {
 public:
  /// A ring of size bytes (more than 0, else lang::Exception) over the clip at the cursor, registered with
  /// the pump when one is given.
  AudioBuffer(AudioBufferPump* pump, AudioClip* clip, int size, AudioClipCursor* cursor);
  /// Unregisters from the pump and frees the ring.
  ~AudioBuffer() override;

  /// Reads ahead from the clip into the free space of the ring; after a read that gets fewer bytes than it
  /// asked for, the buffer has ended and reads no more until getData() hands out its rest.
  void fillBuffer();
  /// Hands out up to count bytes, at most one ring's worth, filling first while the ring holds fewer than
  /// count and has not ended; returns the number handed out.
  int get(void* destination, int count);
  /// Hands out up to count bytes in ring-sized pieces until count bytes were given or a piece comes back
  /// short; then clears the ended state, so that the next call reads the clip again (after a loop, say).
  int getData(void* destination, int count);

  /// Capacity of the ring in bytes.
  int size() const { return m_size; }

  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

 private:
  AudioBufferPump* m_pump;
  int m_size;
  int m_filled;
  unsigned char* m_ring;
  unsigned char* m_read;
  unsigned char* m_write;
  bool m_ended;
  AudioClipCursor* m_cursor;
  AudioClip* m_clip;
  lang::Mutex m_lock;
};

}  // namespace audio
