/*
 * Forwards listeners and recordings to AudioInputImpl, which validates the configuration when it
 * is built. Starting, stopping and the started state are answered here without a device.
 */
#include <audio/AudioInput.h>

namespace audio {

AudioInput::AudioInput(const AudioConfiguration& configuration) : m_impl(new AudioInputImpl(configuration)) {}
AudioInput::~AudioInput() {}

bool AudioInput::startInput() { return true; }
void AudioInput::stopInput() {}
bool AudioInput::isStarted() const { return false; }
void AudioInput::addListener(AudioInputListener* listener) { m_impl->addListener(listener); }
void AudioInput::removeListener(AudioInputListener* listener) { m_impl->removeListener(listener); }
int AudioInput::recordClip(float seconds) { return m_impl->recordClip(seconds); }
void AudioInput::stopRecord(int handle) { m_impl->stopRecord(handle); }

}  // namespace audio
