#pragma once

#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <atomic>

namespace audio {

class AudioBuffer;

/// Keeps a set of prefetch buffers topped up from a thread of its own: every 10 milliseconds the thread
/// fills each registered buffer, in the order they registered. An exception while filling sets
/// framework::audio_thread_failed and ends the thread. The buffers are not owned; each registers itself for
/// its whole life.
class AudioBufferPump : public lang::Object {
 public:
  /// Milliseconds the thread sleeps between two passes over the buffers.
  static constexpr unsigned PASS_INTERVAL_MS = 10;

  /// Stopped, no buffers.
  AudioBufferPump();
  /// Stops the thread, then forgets the buffers.
  ~AudioBufferPump() override;

  /// Starts the thread; does nothing while it runs.
  void start();
  /// Ends the thread and waits for it; does nothing while stopped. Any thread may call it.
  void stop();
  /// Whether the thread runs (it may have ended by itself after a failure).
  bool isRunning() const { return m_thread != nullptr; }

  /// Registers a buffer (at the end of the list).
  void addBuffer(AudioBuffer* buffer);
  /// Unregisters the first registration of the buffer; waits for a pass over the list to end.
  void removeBuffer(AudioBuffer* buffer);

  /// The thread's work: passes over the buffers until stop() or a failure.
  void pumpThreadFunc();

  AudioBufferPump(const AudioBufferPump&) = delete;
  AudioBufferPump& operator=(const AudioBufferPump&) = delete;

 private:
  /// Set while the thread is meant to run; stop() clears it.
  std::atomic<bool> m_run;
  /// Guards the buffer list.
  lang::Mutex m_listLock;
  lang::Ptr<lang::Thread> m_thread;
  lang::Array<AudioBuffer*> m_buffers;
};

}  // namespace audio
