/*
 * Runs the pump's thread. start() creates a lang::Thread over pumpThreadFunc, which every
 * PASS_INTERVAL_MS calls fillBuffer() on each registered buffer while holding m_listLock. stop()
 * clears m_run and drops the thread object. Buffers add and remove themselves under the same lock,
 * so a removal cannot happen during a pass.
 */
#include <audio/AudioBuffer.h>
#include <audio/AudioBufferPump.h>
#include <audio/audio_thread_failed.h>
#include <lang/Functor.h>
#include <lang/MutexLock.h>

namespace audio {

AudioBufferPump::AudioBufferPump() : m_run(false) {}

AudioBufferPump::~AudioBufferPump() {
  stop();
  lang::MutexLock hold(m_listLock);
  m_buffers.clear();
}

void AudioBufferPump::start() {
  if (m_thread) return;
  m_run = true;
  try {
    m_thread = new lang::Thread(lang::Functor(this, &AudioBufferPump::pumpThreadFunc), true);
  } catch (...) {
    // If the thread cannot be made, m_run is cleared again, so the pump is left in the stopped
    // state.
    m_run = false;
    throw;
  }
}

void AudioBufferPump::stop() {
  if (!m_thread) return;
  m_run = false;
  // The thread object joins when it goes.
  m_thread = nullptr;
}

void AudioBufferPump::addBuffer(AudioBuffer* buffer) {
  lang::MutexLock hold(m_listLock);
  m_buffers.add(buffer);
}

void AudioBufferPump::removeBuffer(AudioBuffer* buffer) {
  lang::MutexLock hold(m_listLock);
  for (int i = 0; i < m_buffers.size(); ++i) {
    if (m_buffers[i] == buffer) {
      m_buffers.remove(i);
      return;
    }
  }
}

void AudioBufferPump::pumpThreadFunc() {
  while (m_run && !framework::audio_thread_failed) {
    lang::Thread::sleep(PASS_INTERVAL_MS);
    try {
      lang::MutexLock hold(m_listLock);
      for (AudioBuffer* buffer : m_buffers) buffer->fillBuffer();
    } catch (...) {
      // The loop checks this shared flag, so any exception from a fill ends the pass loop.
      framework::audio_thread_failed = true;
    }
  }
}

}  // namespace audio
