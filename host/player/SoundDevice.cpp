#include <SDL.h>
#include <player/SoundDevice.h>

#include <cstring>

namespace player {

namespace {

void SDLCALL silence(void*, Uint8* stream, int length) { memset(stream, 0, size_t(length)); }

std::string reason() {
  const char* text = SDL_GetError();
  return text && *text ? text : "SDL gives no reason";
}

}  // namespace

std::string SoundDevice::problem() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return reason();
  // The game's own output format.
  SDL_AudioSpec wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.freq = 22050;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = silence;
  std::string problem;
  if (SDL_OpenAudio(&wanted, nullptr) < 0)
    problem = reason();
  else
    SDL_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return problem;
}

}  // namespace player
