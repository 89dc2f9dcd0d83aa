#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioInputImpl.h>
#include <audio/AudioInputListener.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

/// The sound input: a validated configuration, listeners that receive finished recordings, and recordings
/// identified by handles. This platform has no capture device: starting answers true and records nothing,
/// and a finished recording hands its listeners silence (zero bytes) of the requested length.
class AudioInput : public lang::Object {
 public:
  /// Validates the configuration (see AudioInputImpl); throws lang::Exception when it is unsupported.
  explicit AudioInput(const AudioConfiguration& configuration);
  ~AudioInput() override;

  /// True; nothing else happens.
  bool startInput();
  /// Does nothing.
  void stopInput();
  /// False, whatever was called.
  bool isStarted() const;
  /// Adds the listener unless it is registered already; the input does not own it.
  void addListener(AudioInputListener* listener);
  /// Removes the listener, if it is registered.
  void removeListener(AudioInputListener* listener);
  /// Makes a recording of the given length in seconds and returns its handle (handles count up from 0
  /// across all inputs).
  int recordClip(float seconds);
  /// Hands the recording to every listener and forgets it; an unknown handle does nothing.
  void stopRecord(int handle);

  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

 private:
  lang::Ptr<AudioInputImpl> m_impl;
};

}  // namespace audio
