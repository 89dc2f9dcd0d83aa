/*
 * Forwards each clip and track control to the mixer of the implementation, on the caller's (host)
 * thread, and ties SDL's global pause state to whether the mixer accepts plays. Nothing here
 * locks; the mixer guards what it shares with the audio thread itself.
 */
#include <SDL.h>
#include <audio/AudioOutput.h>

namespace audio {

// Any lang::Exception from validating or opening the device leaves this constructor, so an
// AudioOutput always holds an opened implementation.
AudioOutput::AudioOutput(const AudioConfiguration& configuration) : m_impl(new AudioOutputImpl(configuration)) {}

AudioOutput::~AudioOutput() {}

bool AudioOutput::startOutput() {
  // SDL_PauseAudio acts on SDL's one opened device, the one the implementation opened; 0 lets the
  // callback run, 1 holds it.
  SDL_PauseAudio(0);
  m_impl->mixer().start();
  return true;
}

void AudioOutput::stopOutput() {
  SDL_PauseAudio(1);
  m_impl->mixer().stop();
}

bool AudioOutput::isStarted() const { return false; }
void AudioOutput::setMasterVolume(float) {}
float AudioOutput::getMasterVolume() const { return 0.0f; }

// The mixer's id, or -1, which includes a play made while the output is stopped, since the mixer
// then refuses it.
int AudioOutput::playClip(AudioClip* clip, float volume, bool loop, int track) {
  return m_impl->mixer().playClip(clip, volume, loop, track);
}
void AudioOutput::stopClip(int id) { m_impl->mixer().stopClip(id); }
void AudioOutput::stopClip(AudioClip* clip) { m_impl->mixer().stopClip(clip); }
void AudioOutput::pauseClip(int id) { m_impl->mixer().pauseClip(id); }
void AudioOutput::pauseClip(AudioClip* clip) { m_impl->mixer().pauseClip(clip); }
void AudioOutput::resumeClip(int id) { m_impl->mixer().resumeClip(id); }
void AudioOutput::setClipVolume(int id, float volume) { m_impl->mixer().setClipVolume(id, volume); }
void AudioOutput::setClipVolume(AudioClip* clip, float volume) { m_impl->mixer().setClipVolume(clip, volume); }
bool AudioOutput::isClipPlaying(int id) { return m_impl->mixer().isClipPlaying(id); }
bool AudioOutput::isClipPlaying(AudioClip* clip) { return m_impl->mixer().isClipPlaying(clip); }
void AudioOutput::stopClips() { m_impl->mixer().stopClips(); }
void AudioOutput::pauseClips() { m_impl->mixer().pauseClips(); }
void AudioOutput::resumeClips() { m_impl->mixer().resumeClips(); }
int AudioOutput::getPlayingClipCount(int track) { return m_impl->mixer().getPlayingClipCount(track); }
void AudioOutput::setClipCountLimit(int track, int limit) { m_impl->mixer().setClipCountLimit(track, limit); }
void AudioOutput::setTrackVolume(float volume, int track) { m_impl->mixer().setTrackVolume(volume, track); }
float AudioOutput::getTrackVolume(int track) const { return m_impl->mixer().getTrackVolume(track); }

}  // namespace audio
