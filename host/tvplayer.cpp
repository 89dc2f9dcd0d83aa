// tvplayer: the TV's game player on this machine. Loads a game library, calls its Game_Main with a data and a
// save directory and exits with the result; see PlayerOptions::usage for the options.
#include <QvaneStandIn.h>
#include <SDL_gles_host.h>
#include <dlfcn.h>
#include <player/FailureReasons.h>
#include <player/FrameDriver.h>
#include <player/InputScript.h>
#include <player/PlayerOptions.h>
#include <player/SoundDevice.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// Exit code of the player's own errors.
constexpr int PLAYER_ERROR = 2;

FILE* g_logFile = nullptr;
bool g_logToStderr = false;
/// Kept for the whole process: the game's threads may log until it ends.
player::FailureReasons& g_failureReasons = *new player::FailureReasons;
/// The run's frame driver while the game runs.
player::FrameDriver* volatile g_driver = nullptr;
/// A termination signal came.
volatile std::sig_atomic_t g_terminated = 0;

int fail(const std::string& message) {
  fprintf(stderr, "tvplayer: %s\n", message.c_str());
  return PLAYER_ERROR;
}

/// "" when path is a directory that the player may use; otherwise why not.
std::string checkDirectory(const std::string& what, const std::string& path, bool writable) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return what + " " + path + " does not exist";
  if (!S_ISDIR(info.st_mode)) return what + " " + path + " is not a directory";
  if (writable && access(path.c_str(), W_OK | X_OK) != 0) return what + " " + path + " is not writable";
  return "";
}

void configureStandIns(const player::PlayerOptions& options) {
  qvane::StandInSettings& runtime = qvane::StandIn::settings();
  runtime.runtimePresent = !options.noRuntime;
  runtime.pointerPresent = !options.noPointer;
  runtime.recogniserPresent = !options.noRecogniser;
  runtime.recordCalls = !options.runtimeCalls.empty();
  if (!options.gestureStatuses.empty()) runtime.statuses = options.gestureStatuses;
  runtime.refused.insert(options.refused.begin(), options.refused.end());
  SDL_GLES_SetAcceptedVersions(options.glesVersions);
  SDL_GLES_SetContextless(options.glesNoContext ? 1 : 0);
}

/// Chooses SDL's video and audio drivers and EGL's platform for the run.
void configureDrivers(bool window, const std::string& audio) {
  if (window) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
  } else {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
  }
  if (audio == "device") {
    // SDL's driver for the device stays the user's choice (SDL_AUDIODRIVER); without a device the game plays on
    // silently.
    std::string problem = player::SoundDevice::problem();
    if (!problem.empty()) {
      fprintf(stderr, "tvplayer: no sound device (%s); playing without sound\n", problem.c_str());
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
  } else if (audio == "dummy") {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  } else {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.substr(5).c_str(), 1);
  }
}

/// SIGTERM and SIGINT: the first is the TV's power key, which ends the game with its saves (once the frame
/// driver is there, through it; before, the game is not started at all); the next one ends the player at once.
void onTerminationSignal(int signal) {
  if (g_terminated) {
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  g_terminated = 1;
  if (player::FrameDriver* driver = g_driver) driver->pressPower();
}

void catchTerminationSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // A system call the game is in goes on.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

/// After a failed run: the failure lines of the game's log, or that there were none. Takes no memory: the run
/// may have failed because there was none.
void showFailure(int result) {
  if (g_failureReasons.empty()) {
    fprintf(stderr, "tvplayer: the game ended with %d and logged no reason\n", result);
    return;
  }
  fprintf(stderr, "tvplayer: the game ended with %d:\n", result);
  g_failureReasons.print(stderr, "tvplayer:   ");
}

}  // namespace

/// The game library's log channel: its lines go where the options say. Takes no memory of its own, so that it
/// works on when the game's memory has run out.
extern "C" void game_host_log(const char* line) {
  if (!line) return;
  g_failureReasons.note(line);
  if (g_logToStderr) fputs(line, stderr);
  if (g_logFile) {
    fputs(line, g_logFile);
    fflush(g_logFile);
  }
}

/// Mesa's software renderer loses a few blocks of its own while it builds blending code, and Xlib a few of its
/// locale texts; the sanitizer build's leak check leaves those alone and still reports the game's.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libX11.so\n"; }

/// The leak checker's record of the thread-local blocks of dynamically loaded libraries (the GL driver's, the
/// game library's) can hold a bogus range with this toolchain's runtime, and the checker then crashes reading it
/// ("Tracer caught signal 11") at the end of a run that leaks nothing; the sanitizer build goes without it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  // First of all: from here on a termination signal is the power key. One that comes earlier (while the loader
  // works, or before a busy machine has run the process at all) ends the player as the signal's default does.
  catchTerminationSignals();
  player::PlayerOptions options;
  try {
    options = player::PlayerOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const player::UsageError& e) {
    fprintf(stderr, "tvplayer: %s\nTry 'tvplayer --help'.\n", e.what());
    return PLAYER_ERROR;
  }
  if (options.help) {
    fputs(player::PlayerOptions::usage().c_str(), stdout);
    return 0;
  }

  struct stat info;
  if (stat(options.library.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return fail("no game library at " + options.library);
  for (std::string problem : {checkDirectory("data directory", options.dataDirectory, false),
                              checkDirectory("save directory", options.saveDirectory, true)})
    if (!problem.empty()) return fail(problem);

  const char* display = getenv("DISPLAY");
  bool haveDisplay = display && *display;
  bool window = options.display == player::PlayerOptions::DISPLAY_WINDOW ||
                (options.display == player::PlayerOptions::DISPLAY_AUTO && haveDisplay);
  if (window && !haveDisplay) return fail("--window needs an X display, and DISPLAY is not set");

  player::FrameDriver::Plan plan;
  plan.frameLimit = options.frames >= 0 ? options.frames : window ? 0 : player::PlayerOptions::DEFAULT_HEADLESS_FRAMES;
  plan.screenshots = options.screenshots;
  plan.desktopKeys = window;
  // A window is paced by the GLES add-on itself, at the display's 60 frames a second.
  plan.framesPerSecond = window ? 0 : options.framesPerSecond;
  if (!options.inputScript.empty()) {
    try {
      plan.events = player::InputScript::load(options.inputScript).events();
    } catch (const std::exception& e) {
      return fail(e.what());
    }
  }
  if (!options.logFile.empty()) {
    g_logFile = fopen(options.logFile.c_str(), "w");
    if (!g_logFile) return fail("cannot write the log file " + options.logFile);
  }
  g_logToStderr = options.log;

  configureDrivers(window, !options.audio.empty() ? options.audio : window ? "device" : "dummy");
  configureStandIns(options);
  player::FrameDriver driver(plan);
  SDL_GLES_SetFrameHook(&player::FrameDriver::hook, &driver);
  g_driver = &driver;

  // A path without a slash would be searched for among the system's libraries.
  std::string library = options.library.find('/') == std::string::npos ? "./" + options.library : options.library;
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(std::string("cannot load the game library: ") + dlerror());
  using GameMain = int (*)(char*, char*);
  GameMain gameMain = reinterpret_cast<GameMain>(dlsym(handle, "Game_Main"));
  if (!gameMain) return fail(options.library + " has no Game_Main");

  std::vector<char> dataDirectory(options.dataDirectory.begin(), options.dataDirectory.end());
  std::vector<char> saveDirectory(options.saveDirectory.begin(), options.saveDirectory.end());
  dataDirectory.push_back(0);
  saveDirectory.push_back(0);
  // The power key pressed before the game started: it is not started, and nothing of it is touched. From here
  // on the frame driver hands a signal to the game, which then ends as soon as it is up.
  if (g_terminated) {
    g_driver = nullptr;
    if (g_logFile) fclose(g_logFile);
    return 0;
  }
  int result = gameMain(dataDirectory.data(), saveDirectory.data());
  SDL_GLES_SetFrameHook(nullptr, nullptr);
  g_driver = nullptr;
  if (result != 0) showFailure(result);

  int exitCode = result;
  for (const std::string& problem : driver.problems()) fprintf(stderr, "tvplayer: %s\n", problem.c_str());
  for (size_t i = 0; i < plan.screenshots.size(); ++i) {
    if (driver.screenshotWritten(i)) continue;
    // A frame that was shown but not written is among the problems above.
    const player::ShotRequest& shot = plan.screenshots[i];
    if (driver.framesShown() < shot.frame)
      fprintf(stderr, "tvplayer: no screenshot: the game showed %d frame(s), not %d (%s)\n", driver.framesShown(),
              shot.frame, shot.file.c_str());
    if (exitCode == 0) exitCode = PLAYER_ERROR;
  }
  if (!options.runtimeCalls.empty()) {
    std::ofstream calls(options.runtimeCalls);
    for (const std::string& call : qvane::StandIn::calls()) calls << call << '\n';
    if (!calls) return fail("cannot write " + options.runtimeCalls);
  }
  if (g_logFile) fclose(g_logFile);
  g_logFile = nullptr;
  // The game library stays loaded: its graphics context lives until the process ends.
  return exitCode;
}
