#include <SDL.h>
#include <dlfcn.h>
#include <player/SoundDevice.h>

#include <cstring>

namespace player {

namespace {

void SDLCALL silence(void*, Uint8* stream, int length) { memset(stream, 0, size_t(length)); }

std::string reason() {
  const char* text = SDL_GetError();
  return text && *text ? text : "SDL gives no reason";
}

/// While it lives, the ALSA library (when SDL's driver loads it) reports its errors to nobody: without a device
/// it would print a line to standard error for every configuration step that fails, and SDL's reason says it
/// all. The library's own reporting comes back afterwards, for the game's use of the device.
class QuietAlsa {
 public:
  QuietAlsa() {
    m_library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (m_library) m_setHandler = reinterpret_cast<SetHandler>(dlsym(m_library, "snd_lib_error_set_handler"));
    if (m_setHandler) m_setHandler(discard);
  }
  ~QuietAlsa() {
    if (m_setHandler) m_setHandler(nullptr);
    if (m_library) dlclose(m_library);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  // ALSA's snd_lib_error_handler_t and snd_lib_error_set_handler; null restores the library's own handler.
  using Handler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
  using SetHandler = int (*)(Handler);

  static void discard(const char*, int, const char*, int, const char*, ...) {}

  void* m_library = nullptr;
  SetHandler m_setHandler = nullptr;
};

}  // namespace

std::string SoundDevice::problem() {
  QuietAlsa quiet;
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
