/*
 * Turns the player's command-line arguments into PlayerOptions and supplies the --help text. parse
 * walks the arguments once. Words not starting with "--" are collected as operands, and each
 * option is split at its first '=' into a name and a value. Two local helpers then either fetch
 * the option's value (inline, or the next argument) or reject a value for a flag. Each value is
 * checked as it is read, so the first bad option throws UsageError. The three operands are checked
 * only after the loop, and not at all once --help was seen.
 */
#include <QvaneStandIn.h>
#include <player/PlayerOptions.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace player {

namespace {

// Accepts only a whole decimal number from low to 100000000. strtol leaves end short of the text's
// end when characters trail, and sets errno on overflow. For example, "12" with low 1 gives 12,
// while "12x", "" and "0" with low 1 all throw, naming the option and the text.
int positiveNumber(const std::string& option, const std::string& text, int low) {
  char* end = nullptr;
  errno = 0;
  long value = strtol(text.c_str(), &end, 10);
  if (text.empty() || errno || end != text.c_str() + text.size() || value < low || value > 100000000)
    throw UsageError(option + " needs a whole number of at least " + std::to_string(low) + ", not '" + text + "'");
  return int(value);
}

// Splits at commas and keeps empty items between commas, so "1,,2" gives "1", "", "2". An empty
// text gives no items, and a trailing comma adds none, so "1,2," gives "1", "2".
std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

}  // namespace

PlayerOptions PlayerOptions::parse(const std::vector<std::string>& arguments) {
  PlayerOptions options;
  std::vector<std::string> operands;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    // A bare word or a single-dash word is an operand; "--" alone passes this test and ends as an
    // unknown option.
    if (option.size() < 2 || option.compare(0, 2, "--") != 0) {
      operands.push_back(option);
      continue;
    }
    std::string value;
    bool hasValue = false;
    size_t equals = option.find('=');
    // Only the first '=' splits, so "--log-file=a=b" names the file "a=b". "--frames=" gives an
    // empty value, which positiveNumber rejects.
    if (equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.erase(equals);
      hasValue = true;
    }
    // take prefers the inline value; otherwise it consumes the next argument whatever it looks
    // like, so "--input --log" reads a script named "--log". Advancing i keeps the loop from
    // treating that argument again.
    auto take = [&]() -> std::string {
      if (hasValue) return value;
      if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
      return arguments[++i];
    };
    // A flag refuses an inline value, and a following argument is left to the loop as an operand
    // or option.
    auto flag = [&]() {
      if (hasValue) throw UsageError(option + " takes no value");
    };

    // A repeated option overwrites a scalar setting. --screenshot and --refuse add up, while
    // --gesture-status and --gles-versions replace the earlier list.
    if (option == "--help") {
      flag();
      options.help = true;
    } else if (option == "--window") {
      flag();
      options.display = DISPLAY_WINDOW;
    } else if (option == "--headless") {
      flag();
      options.display = DISPLAY_HEADLESS;
    } else if (option == "--frames") {
      options.frames = positiveNumber(option, take(), 0);
    } else if (option == "--fps") {
      options.framesPerSecond = positiveNumber(option, take(), 0);
    } else if (option == "--screenshot") {
      std::string spec = take();
      // Splits at the first colon, so "5:shots/a:b.png" is frame 5 to the file "shots/a:b.png". A
      // missing colon or an empty file name is refused here, and an empty frame part fails in
      // positiveNumber.
      size_t colon = spec.find(':');
      if (colon == std::string::npos || colon + 1 == spec.size())
        throw UsageError("--screenshot needs FRAME:FILE, not '" + spec + "'");
      ShotRequest shot;
      shot.frame = positiveNumber(option, spec.substr(0, colon), 1);
      shot.file = spec.substr(colon + 1);
      // File names are compared as written, so "a.png" and "./a.png" count as different files.
      for (const ShotRequest& earlier : options.screenshots)
        if (earlier.file == shot.file) throw UsageError("--screenshot names the file '" + shot.file + "' twice");
      options.screenshots.push_back(shot);
    } else if (option == "--input") {
      options.inputScript = take();
    } else if (option == "--audio") {
      options.audio = take();
      // "disk:" must be followed by a file name; "disk:" alone is refused, as is any other word.
      if (options.audio != "dummy" && options.audio != "device" &&
          (options.audio.compare(0, 5, "disk:") != 0 || options.audio.size() == 5))
        throw UsageError("--audio needs dummy, device or disk:FILE, not '" + options.audio + "'");
    } else if (option == "--log") {
      flag();
      options.log = true;
    } else if (option == "--log-file") {
      options.logFile = take();
    } else if (option == "--no-runtime") {
      flag();
      options.noRuntime = true;
    } else if (option == "--no-pointer") {
      flag();
      options.noPointer = true;
    } else if (option == "--no-recogniser") {
      flag();
      options.noRecogniser = true;
    } else if (option == "--gesture-status") {
      options.gestureStatuses.clear();
      for (const std::string& item : commaList(take()))
        options.gestureStatuses.push_back(item == "fail" ? qvane::StandIn::FAILED_QUERY
                                                         : positiveNumber(option, item, 0));
      // Only an empty value reaches this, since an empty item between commas already fails in
      // positiveNumber.
      if (options.gestureStatuses.empty()) throw UsageError("--gesture-status needs at least one status");
    } else if (option == "--refuse") {
      for (const std::string& item : commaList(take())) {
        if (!qvane::StandIn::isRefusable(item))
          throw UsageError("--refuse: '" + item +
                           "' is none of HideCursor, SetCursorImage, GetRecognitionStatus, "
                           "HideHelpBar");
        options.refused.push_back(item);
      }
    } else if (option == "--runtime-calls") {
      options.runtimeCalls = take();
    } else if (option == "--gles-versions") {
      std::string list = take();
      // Starting from no versions makes the list replace the default 3. "2,1" and "1,2" both give
      // 3, repeats change nothing, and an empty value leaves 0, as none does.
      options.glesVersions = 0;
      if (list != "none") {
        for (const std::string& item : commaList(list)) {
          if (item == "1")
            options.glesVersions |= 1;
          else if (item == "2")
            options.glesVersions |= 2;
          else
            throw UsageError("--gles-versions needs 1, 2, 1,2 or none, not '" + list + "'");
        }
      }
    } else if (option == "--gles-no-context") {
      flag();
      options.glesNoContext = true;
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  // --help skips the operand check, although options after it were still parsed and can still
  // throw.
  if (options.help) return options;
  if (operands.size() != 3)
    throw UsageError("expected GAME_LIBRARY DATA_DIR SAVE_DIR, got " + std::to_string(operands.size()) + " operand(s)");
  options.library = operands[0];
  options.dataDirectory = operands[1];
  options.saveDirectory = operands[2];
  return options;
}

std::string PlayerOptions::usage() {
  return R"(Usage: tvplayer [OPTIONS] GAME_LIBRARY DATA_DIR SAVE_DIR

Loads the game library as the TV's game player does, calls its Game_Main with the data directory and the
save directory, and exits with its result: 0 after a normal quit, 1 after a failure, whose reasons (the
failure lines of the game's log) it prints on standard error. The player's own errors (options, missing
files) exit with 2. SIGTERM and SIGINT (Ctrl-C) press the power key, which ends the game with its saves;
a second one ends the player at once.

Display:
  --window              show the game in an X window (needs DISPLAY)
  --headless            no window: SDL's dummy video and an offscreen surface
                        (default: a window when DISPLAY is set, headless otherwise)
  --frames N            after N frames press the power key, which ends the game; 0: no limit
                        (default: 600 headless, no limit in a window)
  --fps N               headless: present at most N frames a second, as the TV's display does
                        (default 60; 0: as fast as the machine can, and the game sees short frames);
                        a window shows at most 60 a second
  --screenshot N:FILE   write frame N as it is shown to the PNG file FILE; may be given several times
                        (one file each)
  --input FILE          play the input script FILE (key, pointer and gesture events at given frames)
  --audio DRIVER        dummy (no sound), device (the machine's sound, through the SDL driver that
                        SDL_AUDIODRIVER names, else SDL's choice; without a sound device the game
                        plays silently, with a warning) or disk:FILE (the sound written raw to FILE);
                        default: dummy headless, device in a window
  --log                 show the game's log lines on standard error
  --log-file FILE       write the game's log lines to FILE
  --help                show this text

Keys in a window (the TV's remote keys have no desktop keys of their own):
  Enter, keypad Enter   remote Enter (OK)
  Backspace             remote Return (back)
  Escape                remote Exit (the game offers to quit)
  F12, closing window   remote Power (the game ends)
  The mouse is the motion-sensing pointer, and the game's pointer follows it; its buttons are the
  pointer's button.

Input script lines ("FRAME EVENT ARGUMENTS", '#' starts a comment; frames count from 1, the first frame
drawn, and the game receives an event while it makes that frame):
  12 key down enter     remote keys: power, return, exit, enter; or an SDL key number 0..511
  13 key up enter
  20 move 100 -40       relative pointer motion in raw units: the pointer moves 0.7 pixels per unit
                        and stays on the screen; motions beyond 1000 either way are dropped
  25 button down        the pointer's button
  26 button up
  30 status idle        the gesture recogniser reports stop, idle, monitor, moving, analysing, a
                        number, or fail (the query fails) from now on
  To aim at a point, move far to the top left first (e.g. "move -1000 -1000" twice) and then by the
  point's coordinates divided by 0.7. The first motion after the pointer comes into use is dropped.

Stand-ins of the TV's runtime, for tests:
  --no-runtime          the Qvane runtime has no event manager
  --no-pointer          the pointer device is not available
  --no-recogniser       there is no gesture recogniser
  --gesture-status L    the recogniser's answers, comma-separated: the first at start-up, then one per
                        main-loop pass, the last repeating (0..4, or fail); default: 2 (in use)
  --refuse OPS          these runtime operations answer false: HideCursor, SetCursorImage,
                        GetRecognitionStatus, HideHelpBar (comma-separated)
  --runtime-calls FILE  write the runtime calls of the run to FILE, one per line
  --gles-versions L     OpenGL ES versions the GLES add-on accepts: 2,1 (default), 1, 2 or none
  --gles-no-context     the add-on accepts a version but creates no context
)";
}

}  // namespace player
