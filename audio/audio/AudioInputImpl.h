#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioInputListener.h>
#include <audio/RecordInfo.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

/// The recording interface behind audio::AudioInput. This platform has no capture device, so a recording is
/// silence of the requested length. Used on the host thread only.
class AudioInputImpl : public lang::Object {
 public:
  /// Validates the configuration: 1 or 2 channels, 8 or 16 bits, one of the output's twelve rates; else
  /// throws lang::Exception "Unsupported count of channels while creating AudioInput", "Unsupported bits
  /// per sample while creating AudioInput" or "Unsupported samples per second while creating AudioInput".
  explicit AudioInputImpl(const AudioConfiguration& configuration);
  ~AudioInputImpl() override;

  /// Adds the listener unless it is registered already. The input does not own its listeners.
  void addListener(AudioInputListener* listener);
  /// Removes the listener, if it is registered.
  void removeListener(AudioInputListener* listener);
  /// Makes a recording of the given length (silence here) and returns its handle. Lengths below 0 give an
  /// empty recording; throws lang::Exception for a length of 2 GB or more.
  int recordClip(float seconds);
  /// Hands the recording to every listener in order and forgets it; an unknown handle does nothing.
  void stopRecord(int handle);
  /// The validated configuration.
  const AudioConfiguration& configuration() const { return m_configuration; }

  /// The handle the next recording gets, across all inputs.
  static int m_nextAvailableHandle;

 private:
  AudioConfiguration m_configuration;
  lang::Array<AudioInputListener*> m_listeners;
  lang::Array<lang::Ptr<RecordInfo>> m_records;
};

}  // namespace audio
