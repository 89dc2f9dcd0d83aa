/*
 * Validates a recording configuration and keeps listeners and recordings. recordClip() makes a
 * zeroed byte array sized from the configuration and gives it the next handle from a counter
 * shared by all inputs. stopRecord() hands that array to each listener and then drops it.
 */
#include <audio/AudioInputImpl.h>
#include <audio/AudioOutputImpl.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cmath>

namespace audio {

int AudioInputImpl::m_nextAvailableHandle = 0;

AudioInputImpl::AudioInputImpl(const AudioConfiguration& configuration) : m_configuration(configuration) {
  if (configuration.channels != 1 && configuration.channels != 2)
    lang::throwError(lang::Exception("Unsupported count of channels while creating AudioInput"));
  if (configuration.bitsPerSample != 8 && configuration.bitsPerSample != 16)
    lang::throwError(lang::Exception("Unsupported bits per sample while creating AudioInput"));
  // The rate must equal one of AudioOutputImpl::SAMPLE_RATES.
  for (int rate : AudioOutputImpl::SAMPLE_RATES) {
    if (configuration.samplesPerSecond == rate) return;
  }
  lang::throwError(lang::Exception("Unsupported samples per second while creating AudioInput"));
}

AudioInputImpl::~AudioInputImpl() {}

void AudioInputImpl::addListener(AudioInputListener* listener) {
  for (AudioInputListener* l : m_listeners) {
    if (l == listener) return;
  }
  m_listeners.add(listener);
}

void AudioInputImpl::removeListener(AudioInputListener* listener) {
  for (int i = 0; i < m_listeners.size(); ++i) {
    if (m_listeners[i] == listener) {
      m_listeners.remove(i);
      return;
    }
  }
}

int AudioInputImpl::recordClip(float seconds) {
  // Multiplied left to right in single precision, as the length of a recording has always been computed.
  const float bytes = seconds * float(m_configuration.bitsPerSample / 8) * float(m_configuration.channels) *
                      float(m_configuration.samplesPerSecond);
  // Example: 1 second of 16-bit stereo at 44100 gives 1 × 2 × 2 × 44100 = 176400 bytes. At 2^31 or
  // more the byte count would not fit an int.
  if (bytes >= 2147483648.0f)
    lang::throwError(lang::Exception(lang::Format("Recording of {0} seconds is too long", seconds)));
  // Negative lengths, and NaN, give an empty recording.
  const int count = bytes > 0.0f ? int(bytes) : 0;
  lang::Ptr<RecordInfo> record = new RecordInfo();
  record->data.resize(count, 0);
  record->handle = m_nextAvailableHandle;
  m_records.add(record);
  // The counter moves only after the record is stored, so a failed add leaves the handle unused.
  ++m_nextAvailableHandle;
  return record->handle;
}

void AudioInputImpl::stopRecord(int handle) {
  for (int i = 0; i < m_records.size(); ++i) {
    if (m_records[i]->handle != handle) continue;
    // The counted reference keeps the record alive while listeners run, even if one of them stops
    // it.
    lang::Ptr<RecordInfo> record = m_records[i];
    // A listener may add or remove listeners while it is told; each of the listeners of this moment is told.
    const lang::Array<AudioInputListener*> listeners = m_listeners;
    for (AudioInputListener* listener : listeners)
      listener->recordingFinished(record->data.data(), record->data.size(), &m_configuration, handle);
    // The record is searched for again because listeners may have added or removed records, which
    // can make index i stale.
    for (int k = 0; k < m_records.size(); ++k) {
      if (m_records[k] == record) {
        m_records.remove(k);
        break;
      }
    }
    return;
  }
}

}  // namespace audio
