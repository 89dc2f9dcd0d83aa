// The library as the TV runs it: the game player loads the test game library and calls Game_Main. A run ends
// with the power key after a given number of frames; start-up failures, teardown order, the runtime's calls,
// input, screenshots and the two directories are checked from the outside (exit code, log, files).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "PlayerRun.h"
#include "TestApp.h"

namespace shelltest {
namespace {

using Lines = std::vector<std::string>;

// These are the closing log lines of a run that ends by a quit, in order. The main loop exits, the
// OS interface goes, the App is deleted, SDL and uninit_qvane shut down, and Game_Main2 returns 0.
const Lines TEARDOWN_AFTER_QUIT = {
    "Exiting main loop", "INFO: ~SmartTVOSInterface()", "INFO: App::deleteApp()", "TEST: ~TestApp",
    "INFO: SDL_Quit()",  "INFO: uninit_qvane()",        "INFO: Game_Main2() -> 0"};

TEST(GameMainRun, NFramesThenThePowerKeyEndTheGameInOrder) {
  PlayerSandbox sandbox;
  // With "--frames 4" the expected order puts the power key between frame 3 and frame 4. Frame 4
  // is still played, and no fifth frame follows.
  PlayerResult run = sandbox.play({"--frames", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string why;
  // loggedInOrder checks that these lines appear in this order. It does not check what lies
  // between them.
  EXPECT_TRUE(
      run.loggedInOrder({"Qvane platform version number: 1001",
                         "INFO: Changed cursor to single empty pixel",
                         "INFO: IQVGestureRecognition::GetInstance() -> qvane::StandInGestureRecognition[...",
                         "INFO: Gesture recognition status: RECOG_GESTURE_MONITOR",
                         "INFO: save data path: " + sandbox.data + ", " + sandbox.save,
                         "INFO: Getting SDL surface from SDL_SetVideoMode",
                         "INFO: SDL_SetVideoMode returned 0x...",
                         "INFO: Got surface, bpp=32",
                         "INFO: GLES version 2 in use",
                         "TEST: configure 1920x1080, 32 bits",
                         "INFO: Creating GLES2 context",
                         "TEST: App created; data path " + sandbox.data + "/; default data path " + sandbox.data,
                         "TEST: activate 1",
                         "INFO: Entering main loop",
                         "INFO: New recognition status: RECOG_GESTURE_MONITOR",
                         "TEST: setControlsPresent 1",
                         "TEST: frame 1 dt in range flags 3",
                         "TEST: frame 3 dt in range flags 3",
                         "INFO: SDLK_REMOTE_POWER",
                         "TEST: frame 4 dt in range flags 3"},
                        &why))
      << why;
  EXPECT_FALSE(run.logged("TEST: frame 5..."));
  // This guard keeps the tail slice valid: with a shorter log, end() minus the teardown's size
  // would point before the log's start.
  ASSERT_GE(run.log.size(), TEARDOWN_AFTER_QUIT.size());
  // The seven teardown lines must be exactly the log's last lines, with nothing logged after them.
  EXPECT_EQ(Lines(run.log.end() - long(TEARDOWN_AFTER_QUIT.size()), run.log.end()), TEARDOWN_AFTER_QUIT);

  // The save directory reached the save-data streams.
  std::ifstream saved(sandbox.save + "/testapp.sav");
  std::string text;
  // Only the save file's first line is compared.
  std::getline(saved, text);
  EXPECT_EQ(text, "saved by the test game");
}

/// A run of the test game: the player's options, the game's settings file, the log lines that must appear in
/// this order and those that must not appear, and what the player must print without --log.
struct Scenario {
  // Used by SCOPED_TRACE to label the failures of this row.
  const char* name;
  // The command-line options handed to play.
  Lines options;
  // The text handed to configure; "" for the game's plain behaviour.
  const char* settings;
  // Lines that must be logged, in this order.
  Lines logged;
  // Each of these must not be logged at all.
  Lines absent;
  // Lines the player must print, checked whole and in order by printedInOrder.
  Lines shown;
};

/// Whether the output holds the lines in this order, each a whole line.
bool printedInOrder(const std::string& output, const Lines& lines) {
  // `at` indexes into "\n" + output. The leading newline lets the output's first line match as a
  // whole line, and a last line matches only if the output ends in a newline.
  size_t at = 0;
  for (const std::string& line : lines) {
    at = ("\n" + output).find("\n" + line + "\n", at);
    if (at == std::string::npos) return false;
    // Each match starts at the newline before its line. Adding the line's size lands on the line's
    // last character, so the next search starts just before the closing newline, which can then
    // serve as the next line's leading newline. Trace: output "a\nb\n" with lines {a, b} gives
    // "\na\nb\n". "\na\n" is found at 0, so at becomes 1, and "\nb\n" is found at 2. A line listed
    // twice needs two occurrences.
    at += line.size();
  }
  return true;
}

// Each scenario gets a fresh sandbox, so no settings, log or save file carries over from another
// row.
void expectRun(const Scenario& scenario, int exitCode) {
  SCOPED_TRACE(scenario.name);
  PlayerSandbox sandbox;
  sandbox.configure(scenario.settings);
  PlayerResult run = sandbox.play(scenario.options);
  EXPECT_EQ(run.exitCode, exitCode) << run.output;
  std::string why;
  EXPECT_TRUE(run.loggedInOrder(scenario.logged, &why)) << why;
  for (const std::string& line : scenario.absent) EXPECT_FALSE(run.logged(line)) << line;
  EXPECT_TRUE(printedInOrder(run.output, scenario.shown)) << run.output;
  // A run expected to succeed must not print the player's "the game ended" report.
  if (exitCode == 0) {
    EXPECT_EQ(run.output.find("tvplayer: the game ended"), std::string::npos) << run.output;
  }
}

// The rows show where each failure stops the teardown. Failures before the OS interface exists log
// no SDL_Quit or uninit_qvane. An init failure tears down SDL but logs no deleteApp, while a
// failed activation also deletes the App. A frame's exception is caught in the loop, so Game_Main2
// returns 1 instead of "exception" and "Exiting main loop" is never logged.
TEST(GameMainRun, EveryFailureEndsWithOneAndItsLogLine) {
  // A start-up failure never reaches the main loop's handlers: "Entering main loop" must not appear.
  const Scenario table[] = {
      {"runtime missing",
       {"--no-runtime"},
       "",
       {"ERROR: Qvane input init failure", "ERROR: Start-up failed: Qvane init failure",
        "INFO: Game_Main2() -> exception"},
       {"INFO: Entering main loop", "INFO: SDL_Quit()", "INFO: uninit_qvane()",
        "INFO: IQVGestureRecognition::GetInstance()..."},
       {"tvplayer: the game ended with 1:", "tvplayer:   ERROR: Qvane input init failure",
        "tvplayer:   ERROR: Start-up failed: Qvane init failure"}},
      {"pointer absent",
       {"--no-pointer"},
       "",
       {"ERROR: Mouse device not available", "ERROR: Start-up failed: Mouse not available",
        "INFO: Game_Main2() -> exception"},
       {"INFO: Entering main loop", "INFO: SDL_Quit()", "INFO: uninit_qvane()",
        "INFO: Changed cursor to single empty pixel"},
       {"tvplayer:   ERROR: Start-up failed: Mouse not available"}},
      {"neither OpenGL ES version accepted",
       {"--gles-versions", "none"},
       "",
       {"INFO: Can't set SDL GLES version to 2, trying 1...!", "ERROR: Can't set SDL GLES version to 1!",
        "INFO: ~SmartTVOSInterface()", "INFO: SDL_Quit()", "INFO: uninit_qvane()",
        "ERROR: Start-up failed: Can't use GLES 2 or 1", "INFO: Game_Main2() -> exception"},
       {"INFO: Entering main loop", "TEST: configure...", "INFO: Creating GLES2 context"},
       {"tvplayer:   ERROR: Start-up failed: Can't use GLES 2 or 1"}},
      {"context creation fails",
       {"--gles-no-context"},
       "",
       {"INFO: GLES version 2 in use", "INFO: Creating GLES2 context",
        "ERROR: GLES2_createContext: No OpenGL ES context is current...", "INFO: ~SmartTVOSInterface()",
        "INFO: SDL_Quit()", "INFO: uninit_qvane()", "ERROR: Start-up failed: No OpenGL ES context is current...",
        "INFO: Game_Main2() -> exception"},
       {"INFO: Entering main loop", "TEST: App created..."},
       {"tvplayer: the game ended with 1:"}},
      {"the game's init throws",
       {},
       "throw init\n",
       {"INFO: Creating GLES2 context", "INFO: ~SmartTVOSInterface()", "INFO: SDL_Quit()", "INFO: uninit_qvane()",
        "ERROR: Start-up failed: The test game cannot load its tables", "INFO: Game_Main2() -> exception"},
       {"INFO: Entering main loop", "INFO: App::deleteApp()"},
       {"tvplayer:   ERROR: Start-up failed: The test game cannot load its tables"}},
      {"the game's activation throws",
       {},
       "throw activate\n",
       {"TEST: activate 1", "INFO: ~SmartTVOSInterface()", "INFO: App::deleteApp()", "TEST: ~TestApp",
        "INFO: SDL_Quit()", "INFO: uninit_qvane()", "ERROR: Start-up failed: The test game cannot resume",
        "INFO: Game_Main2() -> exception"},
       {"INFO: Entering main loop"},
       {"tvplayer: the game ended with 1:", "tvplayer:   ERROR: Start-up failed: The test game cannot resume"}},
      {"the game's frame throws",
       {},
       "throw update 2\n",
       {"INFO: Entering main loop", "TEST: frame 2...", "Caught runtime exception: Script error in frame 2",
        "INFO: ~SmartTVOSInterface()", "INFO: App::deleteApp()", "TEST: ~TestApp", "INFO: SDL_Quit()",
        "INFO: uninit_qvane()", "INFO: Game_Main2() -> 1"},
       {"Exiting main loop", "TEST: frame 3...", "ERROR: Start-up failed..."},
       {"tvplayer: the game ended with 1:", "tvplayer:   Caught runtime exception: Script error in frame 2"}},
      // What the game keeps on its way out is lost: the teardown still runs to its end.
      {"the App's destruction throws after a quit",
       {"--frames", "1"},
       "throw destructor\n",
       {"Exiting main loop", "INFO: App::deleteApp()", "TEST: ~TestApp",
        "ERROR: The App's destruction failed: The test game failed to save", "INFO: SDL_Quit()", "INFO: uninit_qvane()",
        "INFO: Game_Main2() -> 1"},
       {},
       {"tvplayer: the game ended with 1:",
        "tvplayer:   ERROR: The App's destruction failed: The test game failed to save"}},
  };
  // Every failure row must end the player with exit code 1.
  for (const Scenario& failure : table) expectRun(failure, 1);
}

// Each row meets a lesser failure, and the run still ends with 0. GLES 1 serves when 2 is refused.
// A missing recogniser or refused cursor calls only log warnings, and without a recogniser
// setControlsPresent is never called. With "--frames 0" no power key is logged, so the game's own
// quit after frame 2 ends the loop.
TEST(GameMainRun, RunsThatEndWell) {
  const Scenario table[] = {
      {"only OpenGL ES 1 accepted",
       {"--gles-versions", "1", "--frames", "2"},
       "",
       {"INFO: Can't set SDL GLES version to 2, trying 1...!", "INFO: GLES version 1 in use", "TEST: frame 2...",
        "INFO: Game_Main2() -> 0"},
       {},
       {}},
      {"no gesture recogniser",
       {"--no-recogniser", "--frames", "2"},
       "",
       {"INFO: IQVGestureRecognition::GetInstance() -> [0]", "WARN: Unable to hide gesture help bar",
        "WARN: Unable to update gesture recognition status", "TEST: frame 2...", "INFO: Game_Main2() -> 0"},
       {"TEST: setControlsPresent..."},
       {}},
      {"refused cursor calls",
       {"--refuse", "SetCursorImage,HideCursor,HideHelpBar", "--frames", "1"},
       "",
       {"WARN: Unable to set cursor shape", "WARN: Unable to hide cursor", "WARN: Unable to hide gesture help bar",
        "INFO: Game_Main2() -> 0"},
       {},
       {}},
      {"the game quits by itself",
       {"--frames", "0"},
       "quit 2\n",
       {"TEST: frame 2...", "Exiting main loop", "INFO: Game_Main2() -> 0"},
       {"TEST: frame 3...", "INFO: SDLK_REMOTE_POWER"},
       {}},
  };
  for (const Scenario& good : table) expectRun(good, 0);
}

// SIGTERM and SIGINT are the power key: the game ends at the next frame with its teardown and saves, whatever
// the frame limit. A second signal ends the player at once.
TEST(GameMainRun, TerminationSignalsPressThePowerKey) {
  // The expected lines put the power key right after frame 3. Frame 4 still plays before the
  // orderly exit and ~TestApp, far short of the 20-frame limit.
  const Lines powerAfterFrame3 = {"TEST: frame 3...",  "INFO: SDLK_REMOTE_POWER", "TEST: frame 4...",
                                  "Exiting main loop", "TEST: ~TestApp",          "INFO: Game_Main2() -> 0"};
  const Scenario table[] = {
      {"SIGTERM", {"--frames", "20"}, "signal 3 TERM\n", powerAfterFrame3, {"TEST: frame 5..."}, {}},
      {"SIGINT", {"--frames", "20"}, "signal 3 INT\n", powerAfterFrame3, {"TEST: frame 5..."}, {}},
  };
  for (const Scenario& signal : table) expectRun(signal, 0);

  // Each row sends a second signal. The player then dies with 128 plus the second signal's number:
  // "INT TERM" exits 128+SIGTERM and "TERM INT" exits 128+SIGINT. No frame 4 is logged, so the
  // game does not play on after the second signal.
  const struct {
    const char* settings;
    int exitCode;
  } twice[] = {{"signal 3 TERM TERM\n", 128 + SIGTERM},
               {"signal 3 INT TERM\n", 128 + SIGTERM},
               {"signal 3 TERM INT\n", 128 + SIGINT}};
  for (const auto& row : twice) {
    PlayerSandbox sandbox;
    sandbox.configure(row.settings);
    PlayerResult run = sandbox.play({"--frames", "20"});
    EXPECT_EQ(run.exitCode, row.exitCode) << row.settings << run.output;
    EXPECT_FALSE(run.logged("TEST: frame 4...")) << row.settings;
  }
}

// A signal during the start is the power key as well. Before the game is started (here while the player reads
// its input script from a pipe, which tells the test where it is), the game is not started at all and nothing
// of it is touched; during the game's start-up, the game ends as soon as it is up, with its teardown.
TEST(GameMainRun, ASignalDuringTheStartIsThePowerKey) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    PlayerSandbox sandbox;
    const std::string script = sandbox.root + "/input.fifo";
    ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
    PlayerProcess player = sandbox.start({"--frames", "20", "--input", script});
    // The pipe opens for writing once the player opens it for reading.
    int pipe = -1;
    // Under POSIX, opening a FIFO with O_WRONLY | O_NONBLOCK fails with ENXIO while no reader has
    // it open. The loop polls every 10 ms for at most a minute, and any other error ends it at
    // once for the ASSERT below to report.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    do {
      pipe = open(script.c_str(), O_WRONLY | O_NONBLOCK);
      if (pipe >= 0 || errno != ENXIO) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < limit);
    ASSERT_GE(pipe, 0) << "the player never read its input script";
    // The signal arrives while the player is still waiting on the pipe.
    player.signal(signal);
    const std::string text = "1 key down enter\n";
    // Writing a line and closing lets the player's read finish. The checks below show the game
    // never ran: no output, no log line and an empty save directory.
    EXPECT_EQ(write(pipe, text.data(), text.size()), ssize_t(text.size()));
    close(pipe);
    PlayerResult run = player.finish();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    // gtest evaluates the streamed message only on failure, so front() is read only when the log
    // is not empty.
    EXPECT_TRUE(run.log.empty()) << run.log.front();
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.save));
  }

  // Here the signal comes during the game's start-up. The App is still created and the loop
  // entered, then the power key ends the run before frame 3.
  const Lines endsOnceUp = {"TEST: App created...", "INFO: Entering main loop", "INFO: SDLK_REMOTE_POWER",
                            "Exiting main loop",    "TEST: ~TestApp",           "INFO: Game_Main2() -> 0"};
  const Scenario table[] = {
      {"SIGTERM in the game's start-up",
       {"--frames", "20"},
       "signal init TERM\n",
       endsOnceUp,
       {"TEST: frame 3..."},
       {}},
      {"SIGINT in the game's start-up", {"--frames", "20"}, "signal init INT\n", endsOnceUp, {"TEST: frame 3..."}, {}},
  };
  for (const Scenario& signal : table) expectRun(signal, 0);
}

// A save directory serves one game at a time. A second game started on it while the first plays fails at once
// with the directory's name and touches nothing, and the first plays on. The directory is free again once the
// game that held it has ended, however it ended.
TEST(GameMainRun, ASecondGameOnTheSameSaveDirectoryIsRefused) {
  PlayerSandbox first, second;
  // Both sandboxes now share the first one's save directory, with data directories of their own.
  second.save = first.save;
  const std::string saved = first.save + "/testapp.sav";
  // SIGTERM brings the orderly teardown, while SIGKILL cannot be caught and ends the process with
  // no teardown at all. The directory must be free again after either one.
  for (int ending : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(ending);
    PlayerProcess playing = first.start({"--frames", "0"});
    // The first game holds the directory once its loop has started. Its save file is then removed,
    // so a new one can only come from a later write.
    ASSERT_TRUE(playing.waitForLog("INFO: Entering main loop"));
    ASSERT_TRUE(std::filesystem::remove(saved));

    PlayerResult refused = second.play({"--frames", "3"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    const std::string reason =
        "ERROR: Start-up failed: The save directory " + first.save + " is in use by another game";
    EXPECT_TRUE(printedInOrder(refused.output, {"tvplayer: the game ended with 1:", "tvplayer:   " + reason}))
        << refused.output;
    EXPECT_TRUE(refused.loggedInOrder({reason, "INFO: Game_Main2() -> exception"}, nullptr));
    // No "save data path" line means the refused game stopped before it reached its directories.
    EXPECT_FALSE(refused.logged("INFO: save data path...")) << "the second game started";
    EXPECT_FALSE(std::filesystem::exists(saved)) << "the second game wrote into the save directory";

    playing.signal(ending);
    PlayerResult ended = playing.finish();
    if (ending == SIGTERM) {
      EXPECT_EQ(ended.exitCode, 0) << ended.output;
      EXPECT_TRUE(ended.logged("INFO: Game_Main2() -> 0"));
    } else {
      // 128 + SIGKILL is how the killed player's status is reported. Since the next run must still
      // get the directory, the lock does not depend on the teardown running.
      EXPECT_EQ(ended.exitCode, 128 + SIGKILL);
    }

    // The same second sandbox now plays two frames on the freed directory.
    PlayerResult after = second.play({"--frames", "2"});
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_TRUE(after.logged("TEST: frame 2..."));
    EXPECT_TRUE(std::filesystem::exists(saved));
  }
}

// The lock is given back only after the last of the teardown: the game's last save, written as the App goes,
// is made while no other game can take the directory.
TEST(GameMainRun, TheSaveDirectoryStaysLockedUntilTheLastSaveIsWritten) {
  PlayerSandbox sandbox;
  // With "save destructor", ~TestApp writes last.sav and logs that the directory is still locked.
  // The order puts that line before SDL_Quit and before Game_Main2 returns.
  sandbox.configure("save destructor\n");
  const PlayerResult run = sandbox.play({"--frames", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string why;
  EXPECT_TRUE(run.loggedInOrder({"TEST: ~TestApp", "TEST: the last save is written; the save directory is locked",
                                 "INFO: SDL_Quit()", "INFO: Game_Main2() -> 0"},
                                &why))
      << why;
  EXPECT_TRUE(std::filesystem::exists(sandbox.save + "/last.sav"));
}

TEST(GameMainRun, SDLsReasonIsLoggedAndShownWhenVideoDoesNotStart) {
  PlayerSandbox sandbox;
  std::string log = sandbox.root + "/log.txt";
  std::string output;
  // No X server answers at this display.
  int exitCode = PlayerSandbox::run({"env", "DISPLAY=/nonexistent/x11:0", TVPLAYER, "--window", "--audio", "dummy",
                                     "--log-file", log, TEST_GAME_LIBRARY, sandbox.data, sandbox.save},
                                    &output);
  EXPECT_EQ(exitCode, 1) << output;
  std::ifstream file(log);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ERROR: SDL_Init: "), std::string::npos) << text;
  // The "\n" joining the two lines requires the start-up failure to be followed directly by
  // Game_Main2's "exception" line.
  EXPECT_NE(text.find("ERROR: Start-up failed: Can't initialize SDL\nINFO: Game_Main2() -> exception\n"),
            std::string::npos)
      << text;
  // The player prints SDL's reason too, behind its "tvplayer:   " prefix.
  EXPECT_NE(output.find("tvplayer:   ERROR: SDL_Init: "), std::string::npos) << output;
}

// Without a device the player says so in one line and the game plays on silently; nothing that the sound
// libraries print on the way shows (ALSA's library prints a line for each failed step of its configuration).
// On a machine with a sound card ALSA opens it, and there is nothing to check.
TEST(GameMainRun, WithoutASoundDeviceTheGamePlaysSilently) {
  // "nosuchdriver" names no SDL audio driver, so opening sound fails wherever the test runs.
  // "alsa" fails only on a machine without a sound card.
  for (const char* driver : {"nosuchdriver", "alsa"}) {
    SCOPED_TRACE(driver);
    PlayerSandbox sandbox;
    std::string output;
    int exitCode =
        PlayerSandbox::run({"env", std::string("SDL_AUDIODRIVER=") + driver, TVPLAYER, "--headless", "--audio",
                            "device", "--frames", "2", TEST_GAME_LIBRARY, sandbox.data, sandbox.save},
                           &output);
    EXPECT_EQ(exitCode, 0) << output;
    // ALSA found a device, so there is no line to check.
    if (std::string(driver) == "alsa" && output.find("no sound device") == std::string::npos) continue;
    // The player's line and nothing else.
    EXPECT_THAT(output, testing::MatchesRegex("tvplayer: no sound device \\([^\n]+\\); playing without sound\n"));
  }
}

Lines readLines(const std::string& path) {
  std::ifstream file(path);
  Lines lines;
  // A file that cannot be opened gives an empty list, since the first getline fails.
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

TEST(GameMainRun, TheRuntimeIsCalledInItsOrder) {
  const Lines start = {"Get_Qvane_Platform_Version",
                       "Set_USE_QV_Pfm_VER(1001)",
                       "QV_GetInstance",
                       "IsDeviceAvailable(3)",
                       "InitDevice(3)",
                       "StartEvents",
                       "SetCursorRange(1919,1079)",
                       "SetCursorImage(4,1,16,blank)"};
  const Lines loopEntry = {"SetCursorImage(4,1,16,blank)", "HideCursor", "SetCursorRange(1920,1080)"};
  const Lines end = {"ReleaseInstance", "StopEvents", "UninitDevice(3)"};
  // Joins the parts in order into one expected call list.
  auto concat = [](std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  PlayerSandbox sandbox;
  std::string calls = sandbox.root + "/calls.txt";
  PlayerResult run = sandbox.play({"--frames", "3", "--runtime-calls", calls});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Three passes: the first sees the recogniser's status change and blanks the cursor again.
  EXPECT_EQ(readLines(calls), concat({start,
                                      {"GetInstance", "GetRecognitionStatus"},
                                      loopEntry,
                                      {"HideHelpBar"},
                                      {"GetRecognitionStatus", "SetCursorImage(4,1,16,blank)", "HideHelpBar"},
                                      {"GetRecognitionStatus", "HideHelpBar"},
                                      {"GetRecognitionStatus", "HideHelpBar"},
                                      end}));

  // The same file is reused, and the expectation holds only this run's calls, so each run must
  // write the file afresh.
  run = sandbox.play({"--frames", "2", "--no-recogniser", "--runtime-calls", calls});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Without a recogniser there are no status reads or help-bar calls, only GetInstance before the
  // loop's cursor calls.
  EXPECT_EQ(readLines(calls), concat({start, {"GetInstance"}, loopEntry, end}));
}

TEST(GameMainRun, TheInputScriptReachesTheAppInItsFrames) {
  PlayerSandbox sandbox;
  // Each script line is a frame number and an event, and "#" starts a remark. Events of a frame
  // reach the App before that frame's log line.
  std::string script = sandbox.write("input.txt",
                                     "2 key down enter\n2 key up enter\n"
                                     "3 move 10 0   # dropped: the first motion after the controls appear\n"
                                     "3 move 100 50\n"
                                     "4 button down\n5 button up\n"
                                     "6 key down exit\n6 status idle\n7 status monitor\n");
  PlayerResult run = sandbox.play({"--frames", "8", "--input", script});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string why;
  // Controls appearing recentre the pointer at half the screen size each way. The "exit" key gives
  // softQuit, and the game plays on to frame 8. The idle status hides the controls, and the
  // monitor status shows them again and recentres the pointer.
  EXPECT_TRUE(run.loggedInOrder({"TEST: setControlsPresent 1",
                                 "TEST: mouseMove 960 540",
                                 "TEST: frame 1...",
                                 "TEST: keyDown RETURN",
                                 "TEST: keyUp RETURN",
                                 "TEST: frame 2...",
                                 "INFO: Ignoring the first nonzero motion after recognition start: [10, 0]",
                                 "TEST: mouseMove 1030 575",
                                 "TEST: motion 90 45",
                                 "TEST: frame 3...",
                                 "TEST: keyDown LBUTTON",
                                 "TEST: frame 4...",
                                 "TEST: keyUp LBUTTON",
                                 "TEST: frame 5...",
                                 "INFO: New recognition status: RECOG_GESTURE_IDLE",
                                 "TEST: setControlsPresent 0",
                                 "TEST: softQuit",
                                 "TEST: frame 6...",
                                 "TEST: setControlsPresent 1",
                                 "TEST: mouseMove 960 540",
                                 "TEST: frame 7...",
                                 "TEST: frame 8..."},
                                &why))
      << why;
}

/// The red, green and blue of one pixel of a PNG file, as ImageMagick reads it ("80,128,32").
std::string pixel(const std::string& png, int x, int y) {
  std::string output;
  // convert crops the 1x1 region at (x, y) and prints each channel scaled to 0..255 and truncated
  // by int.
  int status =
      PlayerSandbox::run({"convert", png, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8",
                          "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"},
                         &output);
  // On failure the answer cannot equal any colour, and the EXPECT shows convert's reason.
  return status == 0 ? output : "convert failed: " + output;
}

/// The test game's background colour of a frame as pixel() answers it.
std::string frameRgb(int frame) {
  unsigned colour = testFrameColour(frame);
  // >> binds tighter than &, so this reads bits 16..23 as red, 8..15 as green and 0..7 as blue.
  // For example, 0x508020 gives "80,128,32".
  return std::to_string(colour >> 16 & 0xff) + "," + std::to_string(colour >> 8 & 0xff) + "," +
         std::to_string(colour & 0xff);
}

TEST(GameMainRun, AScreenshotHoldsTheFrameAsShown) {
  PlayerSandbox sandbox;
  std::string shot = sandbox.root + "/frame2.png";
  PlayerResult run = sandbox.play({"--frames", "3", "--screenshot", "2:" + shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string size;
  ASSERT_EQ(PlayerSandbox::run({"identify", "-format", "%w x %h", shot}, &size), 0) << size;
  // The screenshot is the full 1920x1080 screen.
  EXPECT_EQ(size, "1920 x 1080");

  std::string background = frameRgb(2);
  const int left = TEST_RECT[0], top = TEST_RECT[1], right = TEST_RECT[2], bottom = TEST_RECT[3];
  const struct {
    int x, y;
    std::string rgb;
  } points[] = {{0, 0, background},
                {1919, 1079, background},
                {left, top, "255,255,255"},
                {right - 1, bottom - 1, "255,255,255"},
                {left - 1, top, background},
                {left, top - 1, background},
                {right, bottom - 1, background},
                {right - 1, bottom, background}};
  for (const auto& p : points) EXPECT_EQ(pixel(shot, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

TEST(GameMainRun, SeveralScreenshotsAreAllTaken) {
  PlayerSandbox sandbox;
  std::vector<std::string> options = {"--frames", "3"};
  // The frames come out of order, and frame 2 is asked for twice. Each file must hold its own
  // frame's background.
  const int frames[] = {2, 1, 3, 2};
  for (size_t i = 0; i < 4; ++i) {
    options.push_back("--screenshot");
    options.push_back(std::to_string(frames[i]) + ":" + sandbox.root + "/shot" + std::to_string(i) + ".png");
  }
  PlayerResult run = sandbox.play(options);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pixel(sandbox.root + "/shot" + std::to_string(i) + ".png", 0, 0), frameRgb(frames[i])) << i;
  }
}

TEST(GameMainRun, AScreenshotOfAFrameNeverShownIsAnError) {
  PlayerSandbox sandbox;
  PlayerResult run = sandbox.play({"--frames", "2", "--screenshot", "5:" + sandbox.root + "/never.png"});
  // Exit code 2 marks the player's own error, distinct from the game's failure code 1.
  EXPECT_EQ(run.exitCode, 2);
  // The message names both how many frames were shown and the frame asked for.
  EXPECT_NE(run.output.find("no screenshot: the game showed 2 frame(s), not 5"), std::string::npos) << run.output;
}

TEST(GameMainRun, LogLinesShowOnStandardErrorWhenAsked) {
  PlayerSandbox sandbox;
  PlayerResult quiet = sandbox.play({"--frames", "1"});
  // Without --log, no log line reaches standard error.
  EXPECT_EQ(quiet.output.find("Game_Main2()"), std::string::npos) << quiet.output;
  PlayerResult shown = sandbox.play({"--frames", "1", "--log"});
  EXPECT_NE(shown.output.find("INFO: Game_Main2() -> 0\n"), std::string::npos) << shown.output;
}

TEST(GameMainRun, ThePlayerRefusesWhatItCannotRun) {
  PlayerSandbox sandbox;
  std::string notADirectory = sandbox.write("file.txt", "x");
  std::string badScript = sandbox.write("bad.txt", "3 key down\n");
  const struct {
    std::vector<std::string> command;
    const char* message;
  } table[] = {
      {{"/nonexistent/libgame.so", sandbox.data, sandbox.save}, "tvplayer: no game library at /nonexistent/libgame.so"},
      {{TEST_GAME_LIBRARY, sandbox.root + "/missing", sandbox.save}, "tvplayer: data directory "},
      {{TEST_GAME_LIBRARY, sandbox.data, notADirectory}, "is not a directory"},
      {{notADirectory, sandbox.data, sandbox.save}, "tvplayer: cannot load the game library: "},
      {{"--input", badScript, TEST_GAME_LIBRARY, sandbox.data, sandbox.save}, "bad.txt line 1: expected 'FRAME key"},
      {{"--frames", "x", TEST_GAME_LIBRARY, sandbox.data, sandbox.save}, "Try 'tvplayer --help'."},
  };
  for (const auto& row : table) {
    // Every refusal exits 2 and logs nothing, so the game was never started.
    PlayerResult run = sandbox.play(row.command, false);
    EXPECT_EQ(run.exitCode, 2) << row.message;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    EXPECT_TRUE(run.log.empty());
  }
  std::string help;
  EXPECT_EQ(PlayerSandbox::run({TVPLAYER, "--help"}, &help), 0);
  // The help text must list the host key for the remote's Power key.
  EXPECT_NE(help.find("F12, closing window   remote Power"), std::string::npos) << help;
}

TEST(GameMainRun, AWindowUnderAVirtualXServerShowsTheGameAtMostSixtyFramesASecond) {
  std::string probe;
  // Without xvfb-run the test is skipped, not failed.
  if (PlayerSandbox::run({"sh", "-c", "command -v xvfb-run"}, &probe) != 0) GTEST_SKIP() << "no xvfb-run";
  PlayerSandbox sandbox;
  std::string log = sandbox.root + "/window-log.txt";
  auto started = std::chrono::steady_clock::now();
  std::string output;
  // -noreset: otherwise the server resets when its first client disconnects, and SDL's next connection finds
  // no display.
  int exitCode =
      PlayerSandbox::run({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -noreset", TVPLAYER, "--window", "--frames",
                          "10", "--audio", "dummy", "--log-file", log, TEST_GAME_LIBRARY, sandbox.data, sandbox.save},
                         &output);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(exitCode, 0) << output;
  // Ten frames at no more than sixty a second.
  EXPECT_GE(seconds, 9 / 60.0);
  std::ifstream file(log);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("TEST: frame 10 "), std::string::npos);
  EXPECT_NE(text.find("INFO: Game_Main2() -> 0"), std::string::npos);
}

TEST(GameMainRun, TheScreenHasTheTVsEightBitsAChannelUnlessAWindowsDisplayHasOthers) {
  std::string probe;
  const bool haveXvfb = PlayerSandbox::run({"sh", "-c", "command -v xvfb-run"}, &probe) == 0;
  struct Case {
    const char* surface;
    int depth;  // of the virtual X server's screen; 0: headless
    int bits;   // of red, green and blue each; never alpha
  };
  // EGL lists 10 bits a channel first wherever it has them. A window of a 30-bit screen has them and must keep
  // them: pixels of 8 bits a channel show there in wrong colours.
  for (const Case& row : {Case{"headless", 0, 8}, Case{"window", 24, 8}, Case{"window", 30, 10}}) {
    SCOPED_TRACE(std::string(row.surface) + " " + std::to_string(row.depth));
    // Window rows are skipped without a virtual X server; the headless row always runs.
    if (row.depth > 0 && !haveXvfb) continue;
    PlayerSandbox sandbox;
    const std::string log = sandbox.root + "/screen-log.txt";
    const std::string screen = "-screen 0 1920x1080x" + std::to_string(row.depth) + " -noreset";
    std::vector<std::string> command = {TVPLAYER, "--headless"};
    // A window row replaces the headless command entirely and runs the player under xvfb-run with
    // that screen depth.
    if (row.depth > 0) command = {"xvfb-run", "-a", "-s", screen, TVPLAYER, "--window"};
    command.insert(command.end(), {"--frames", "2", "--audio", "dummy", "--log-file", log, TEST_GAME_LIBRARY,
                                   sandbox.data, sandbox.save});
    std::string output;
    ASSERT_EQ(PlayerSandbox::run(command, &output), 0) << output;
    std::ifstream file(log);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string bits = std::to_string(row.bits);
    // Red, green and blue must each have the row's bits, with no alpha bits.
    EXPECT_NE(text.find("TEST: " + std::string(row.surface) + " screen, bits red " + bits + " green " + bits +
                        " blue " + bits + " alpha 0"),
              std::string::npos)
        << text;
  }
  // The headless row has run, but without the window rows the test reports itself skipped.
  if (!haveXvfb) GTEST_SKIP() << "no xvfb-run: the windows were not tried";
}

}  // namespace
}  // namespace shelltest
