#pragma once

// The game player's command line.

#include <player/Screenshot.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace player {

/// A command line the player cannot run: the message says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What the player was asked to do. parse fills it from the command line; the defaults stand here.
struct PlayerOptions {
  /// How the game is shown.
  enum Display {
    /// A window when DISPLAY is set, headless otherwise.
    DISPLAY_AUTO,
    /// An X window (DISPLAY must be set).
    DISPLAY_WINDOW,
    /// No window: SDL's dummy video and a surfaceless pbuffer.
    DISPLAY_HEADLESS
  };
  /// Frames a headless run shows when --frames is not given.
  static constexpr int DEFAULT_HEADLESS_FRAMES = 600;
  /// The TV display's refresh rate, at which frames are presented when --fps is not given.
  static constexpr int DEFAULT_FRAMES_PER_SECOND = 60;

  /// The game library and the two directories handed to Game_Main.
  std::string library;
  std::string dataDirectory;
  std::string saveDirectory;

  Display display = DISPLAY_AUTO;
  /// Frames after which the power key ends the game; 0 for no limit, -1 for the display's default.
  int frames = -1;
  /// Frames a headless run presents per second at most, as the TV's display paces them; 0 for as fast as the
  /// machine can. (A window is paced by the GLES add-on.)
  int framesPerSecond = DEFAULT_FRAMES_PER_SECOND;
  /// Frames whose pixels are written to PNG files, in the order given (--screenshot, any number; no file twice).
  std::vector<ShotRequest> screenshots;
  /// Input script file; empty for none.
  std::string inputScript;
  /// SDL audio: "dummy", "device", or "disk:FILE"; empty for the display's default.
  std::string audio;
  /// Show the game's log lines on standard error.
  bool log = false;
  /// Write the game's log lines to this file; empty for none.
  std::string logFile;

  /// Settings of the stand-ins, for tests: the Qvane runtime...
  bool noRuntime = false;
  bool noPointer = false;
  bool noRecogniser = false;
  /// Recogniser status answers, in order (-1 a failed query); empty for the stand-in's default.
  std::vector<int> gestureStatuses;
  /// Runtime operations that answer false.
  std::vector<std::string> refused;
  /// File that receives the runtime's recorded calls, one per line; empty for none.
  std::string runtimeCalls;
  /// ...and the SDL GLES add-on: the accepted OpenGL ES versions as a bit mask (bit 1: version 1, bit 2:
  /// version 2), and whether an accepted version leaves no context.
  unsigned glesVersions = 3;
  bool glesNoContext = false;

  /// --help was given: print usage() and do nothing else.
  bool help = false;

  /// Parses the arguments after the program name. Throws UsageError for an unknown option, a missing or
  /// malformed value, or a wrong number of operands.
  static PlayerOptions parse(const std::vector<std::string>& arguments);
  /// The --help text.
  static std::string usage();
};

}  // namespace player
