// The game library as the TV runs it: the game player loads tvgame and calls Game_Main on the application test
// game, with an input script and a frame limit. The test game prints what its scripts see ("GAME: " lines on
// standard output); the exit code, the log, the screenshot, the capture and the save are checked from outside.
#include <gtest/gtest.h>
#include <shell/PlayerRun.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "AppTestSupport.h"

namespace apptest {
namespace {

using Lines = std::vector<std::string>;

/// The player's sandbox with a copy of the application test tree as its data directory.
struct GameSandbox : shelltest::PlayerSandbox {
  GameSandbox() {
    std::filesystem::copy(std::string(APP_TEST_TREE) + "/data", data + "/data",
                          std::filesystem::copy_options::recursive);
  }
};

/// The lines the test game printed ("GAME: " stripped), in order.
Lines gameLines(const shelltest::PlayerResult& run) {
  Lines lines;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);)
    if (line.rfind("GAME: ", 0) == 0) lines.push_back(line.substr(6));
  return lines;
}

bool contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// Whether a log line holds the text.
bool loggedWith(const shelltest::PlayerResult& run, const std::string& part) {
  for (const std::string& line : run.log)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

/// The hex text of the test tree's user key (the key of its saves).
std::string userKeyHex(const GameSandbox& sandbox) {
  std::string text = gametest::readText(sandbox.data + "/data/" + GameLua::USER_KEY_SETTING);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

/// A save's bytes: the text encrypted by openssl enc with the key.
std::vector<unsigned char> seal(const GameSandbox& sandbox, const std::string& text, const std::string& keyHex) {
  const std::string plain = sandbox.write("plain.txt", text), sealed = sandbox.root + "/sealed.bin";
  const gametest::CommandResult done = gametest::run("openssl enc -aes-256-cbc -nosalt -K " + keyHex + " -iv " +
                                                     std::string(32, '0') + " -in " + plain + " -out " + sealed);
  EXPECT_EQ(done.status, 0) << done.output;
  return testsupport::readFile(sealed);
}

/// The text of a save file (of the save directory, or of another one) as openssl enc -d opens it with the tree's
/// user key; empty when it does not.
std::string openSave(const GameSandbox& sandbox, const std::string& name, const std::string& directory = "") {
  const std::string plain = sandbox.root + "/opened.txt";
  const gametest::CommandResult done =
      gametest::run("openssl enc -d -aes-256-cbc -nosalt -K " + userKeyHex(sandbox) + " -iv " + std::string(32, '0') +
                    " -in " + (directory.empty() ? sandbox.save : directory) + "/" + name + " -out " + plain);
  return done.status == 0 ? gametest::readText(plain) : "";
}

TEST(GameAppPlayer, TheTestGameRunsItsFramesWithTheInputAndEndsWell) {
  GameSandbox sandbox;
  const std::string input = sandbox.write("input.txt",
                                          "3 key down enter\n"
                                          "3 key up enter\n"
                                          "5 key down return\n"
                                          "7 key up return\n"
                                          "8 move -1000 -1000\n"
                                          "9 move 100 0\n"
                                          "10 move 100 -50\n"
                                          "16 button down\n"
                                          "17 button up\n");
  ScopedEnv scenario("APPGAME_SCENARIO", "input");
  const shelltest::PlayerResult run = sandbox.play({"--frames", "18", "--input", input});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Lines lines = gameLines(run);

  // The start-up as the scripts saw it, then the frames.
  const Lines startup = {
      "startup gamelogic starTable=300",
      "startup gamelogic loadlist=loaded into the game table",
      "startup gamelogic scriptPath=scripts imagePath=images fontPath=fonts audioPath=audio "
      "localizationPath=localization levelPath=levels deviceModel=smarttv",
      "startup gamelogic versions=false,false,false",
      "startup gamelogic keys=0,0,0",
      "startup gamelogic blockTable=nil",
      "startup updateValues",
      "startup createStartUpAssets blockTable=10",
      "startup createStartUpAssets keys=91,91,91 true=0 NONE=false KEY_ZOOM=false 0=false",
      "startup gameResumed",
  };
  ASSERT_GE(lines.size(), startup.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + long(startup.size())), startup);

  // The remote's enter key pressed and released within frame 3: pressed and released, not held. Its return key
  // (KEY_BACK) held over frames 5 and 6. The first motion after the pointer came into use is dropped; from the
  // centre, 100 raw units move the pointer 70 pixels and report a motion of 90; the trail sums the motions of
  // the five frames before, so it stays until five frames without motion have passed.
  const Lines frames = {
      "frame 1 pressed= released= held= x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 3 pressed=RETURN released=RETURN held= x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 4 pressed= released= held= x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 5 pressed=KEY_BACK released= held=KEY_BACK x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 6 pressed= released= held=KEY_BACK x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 7 pressed= released=KEY_BACK held= x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 8 pressed= released= held= x=960 y=540 xwin=960 ywin=540 xmotion=0 xtrail=0",
      "frame 9 pressed= released= held= x=1030 y=540 xwin=1030 ywin=540 xmotion=90 xtrail=0",
      "frame 10 pressed= released= held= x=1100 y=505 xwin=1100 ywin=505 xmotion=90 xtrail=90",
      "frame 11 pressed= released= held= x=1100 y=505 xwin=1100 ywin=505 xmotion=0 xtrail=180",
      "frame 14 pressed= released= held= x=1100 y=505 xwin=1100 ywin=505 xmotion=0 xtrail=180",
      "frame 15 pressed= released= held= x=1100 y=505 xwin=1100 ywin=505 xmotion=0 xtrail=90",
      "frame 16 pressed=LBUTTON released= held=LBUTTON x=1100 y=505 xwin=1100 ywin=505 xmotion=0 xtrail=0",
      "frame 17 pressed= released=LBUTTON held= x=1100 y=505 xwin=1100 ywin=505 xmotion=0 xtrail=0",
      "frame 18 pressed= released= held= x=1100 y=505 xwin=1100 ywin=505 xmotion=0 xtrail=0",
  };
  for (const std::string& frame : frames) EXPECT_TRUE(contains(lines, frame)) << frame << "\n" << run.output;
  for (const std::string& line : lines) EXPECT_NE(line.rfind("frame 19 ", 0), 0u) << "a frame after the limit";

  std::string why;
  EXPECT_TRUE(run.loggedInOrder(
      {"INFO: Creating GLES2 context", "Can't find bundle, using files directly...", "INFO: Entering main loop",
       "INFO: SDLK_REMOTE_POWER", "Exiting main loop", "INFO: App::deleteApp()", "INFO: Game_Main2() -> 0"},
      &why))
      << why;
  // The teardown saved the settings.
  EXPECT_TRUE(std::filesystem::exists(sandbox.save + "/settings.lua"));
}

TEST(GameAppPlayer, TheDrawnFrameAndItsCaptureShowTheShapesAtTheirPixels) {
  GameSandbox sandbox;
  ScopedEnv scenario("APPGAME_SCENARIO", "draw");
  const std::string shot = sandbox.root + "/shot.png";
  const shelltest::PlayerResult run = sandbox.play({"--frames", "3", "--screenshot", "2:" + shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.logged("INFO: Screen captured to capture.png (1920x1080)"));

  const Picture screen = Picture::read(shot);
  const Picture capture = Picture::read(sandbox.save + "/capture.png");
  ASSERT_FALSE(screen.empty());
  ASSERT_FALSE(capture.empty());

  using RGB = std::array<int, 3>;
  const RGB background = {255, 0, 127}, red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255},
            white = {255, 255, 255}, black = {0, 0, 0};
  struct Probe {
    int x, y;
    RGB colour;
  };
  // clang-format off
  const Probe probes[] = {
      {1000, 800, background},
      {10, 10, red},          {29, 19, red},          {30, 10, background},  {10, 20, background},
      {200, 100, green},      {200, 96, background},  {200, 104, background},
      // The outline's sides, one pixel wide (a vertical line's pixel column is the one left of its x).
      {450, 400, blue},       {450, 500, blue},       {399, 450, blue},      {499, 450, blue},
      {450, 450, background}, {450, 401, background}, {401, 450, background},
      // Translated inside the pushed state; after the pop, not.
      {610, 610, white},      {639, 639, white},      {10, 610, background},
      {10, 710, black},       {610, 710, background},
  };
  // clang-format on
  for (const Picture* picture : {&screen, &capture})
    for (const Probe& p : probes)
      EXPECT_EQ(picture->at(p.x, p.y), p.colour)
          << (picture == &screen ? "screen" : "capture") << " at " << p.x << "," << p.y;
  // The capture is the frame as it was presented.
  EXPECT_EQ(capture.width, screen.width);
  EXPECT_EQ(capture.height, screen.height);
  EXPECT_TRUE(capture.rgb == screen.rgb);
}

// The reason is said once, on standard error and in the log, and nothing else is said about the logic: no
// message on standard output, and no teardown callback of a logic that is not there.
TEST(GameAppPlayer, AGameLogicThatDoesNotCompileEndsTheRunWithItsNameAndReasonOnce) {
  GameSandbox sandbox;
  std::filesystem::copy_file(sandbox.data + "/data/scripts/brokenlogic.lua",
                             sandbox.data + "/data/scripts/gamelogic.lua",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string logic = sandbox.data + "/data/scripts/gamelogic.lua";
  const std::string reason = "ERROR: Start-up failed: The game logic " + logic +
                             " did not load (running): Error while compiling Lua: [string \"" + logic + "\"]:3:";
  const shelltest::PlayerResult run = sandbox.play({"--frames", "3"});
  EXPECT_EQ(run.exitCode, 1);
  std::string why;
  EXPECT_TRUE(
      run.loggedInOrder({"INFO: Creating GLES2 context", reason + "...", "INFO: Game_Main2() -> exception"}, &why))
      << why << "\n"
      << run.output;
  EXPECT_FALSE(run.logged("INFO: Entering main loop"));
  int errors = 0;
  for (const std::string& line : run.log) errors += line.rfind("ERROR", 0) == 0;
  EXPECT_EQ(errors, 1) << run.output;
  EXPECT_FALSE(loggedWith(run, "calculatePlaytime"));
  // The player shows that one line, and nothing else is printed about the logic.
  Lines shown;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);)
    if (line.rfind("tvplayer:", 0) == 0) shown.push_back(line);
  ASSERT_EQ(shown.size(), 2u) << run.output;
  EXPECT_EQ(shown[0], "tvplayer: the game ended with 1:");
  EXPECT_EQ(shown[1].rfind("tvplayer:   " + reason, 0), 0u) << shown[1];
  EXPECT_EQ(run.output.find("EXCEPTION"), std::string::npos) << run.output;
}

// A teardown whose script callback or save fails ends the run with 1 and shows why, as any failure does; the
// teardown still runs to its end (the settings are saved where they can be, and the shell goes down in order).
// "big scores" is the full card: the player may write no file beyond 64 kB, and the scores the game saves in
// calculatePlaytime are larger.
TEST(GameAppPlayer, ATeardownThatLosesProgressEndsTheRunWithOneAndItsReason) {
  struct Case {
    const char* scenario;
    std::vector<std::string> launcher;
    std::string reason;  // the start of the error line
    bool settingsSaved;
  };
  const std::vector<std::string> fullCard = {"sh", "-c", "trap '' XFSZ; exec \"$@\"", "sh", "prlimit", "--fsize=65536"};
  const Case cases[] = {
      {"fail in calculatePlaytime", {}, "ERROR: Game teardown: calculatePlaytime failed: ", true},
      {"settings not a table", {}, "ERROR: Game teardown: saving settings.lua failed: ", false},
      {"big scores", fullCard, "ERROR: Game teardown: calculatePlaytime failed: Failed to save ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    GameSandbox sandbox;
    sandbox.launcher = c.launcher;
    ScopedEnv scenario("APPGAME_SCENARIO", c.scenario);
    const shelltest::PlayerResult run = sandbox.play({"--frames", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    std::string why;
    EXPECT_TRUE(run.loggedInOrder({"Exiting main loop", "INFO: App::deleteApp()", c.reason + "...", "INFO: SDL_Quit()",
                                   "INFO: uninit_qvane()", "INFO: Game_Main2() -> 1"},
                                  &why))
        << why << "\n"
        << run.output;
    EXPECT_NE(run.output.find("tvplayer: the game ended with 1:\ntvplayer:   " + c.reason), std::string::npos)
        << run.output;
    const std::string saved = openSave(sandbox, "settings.lua");
    EXPECT_EQ(saved.find(std::string("scenario = \"") + c.scenario + "\"") != std::string::npos, c.settingsSaved)
        << saved;
  }
}

// A save that does not read is not lost when the game writes it anew: the teardown's save keeps the old file
// beside it, byte for byte, as "settings.lua.unreadable", or under the next free numbered name when a copy was
// kept before, which stays.
TEST(GameAppPlayer, SavesThatDoNotReadSurviveARunAsTheKeptFile) {
  const std::string progress = "volume = 0.5\nlevels = { { stars = 3, score = 12500 }, { stars = 1, score = 800 } }\n";
  struct Case {
    const char* what;
    std::function<std::vector<unsigned char>(const GameSandbox&)> bytes;
  };
  const Case cases[] = {
      {"a save under another user key",
       [&](const GameSandbox& s) { return seal(s, progress, gametest::testKeyHex(GameLua::USER_KEY_SETTING)); }},
      {"a save cut short",
       [&](const GameSandbox& s) {
         std::vector<unsigned char> bytes = seal(s, progress, userKeyHex(s));
         bytes.resize(bytes.size() - 7);
         return bytes;
       }},
      {"a save cut after its first block",
       [&](const GameSandbox& s) {
         std::vector<unsigned char> bytes = seal(s, progress, userKeyHex(s));
         bytes.resize(16);
         return bytes;
       }},
      {"an empty file", [](const GameSandbox&) { return std::vector<unsigned char>(); }},
      {"garbage",
       [](const GameSandbox&) {
         std::mt19937 random(41);
         std::vector<unsigned char> bytes(300);
         for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameSandbox sandbox;
    // A copy kept by an earlier run stays: this one is kept under the next name.
    const std::string path = sandbox.save + "/settings.lua", kept = path + ".unreadable.1";
    const std::vector<unsigned char> bytes = c.bytes(sandbox);
    testsupport::writeFile(path, bytes);
    sandbox.write("save/settings.lua.unreadable", "kept by an earlier run");
    ScopedEnv scenario("APPGAME_SCENARIO", "quiet");
    const shelltest::PlayerResult run = sandbox.play({"--frames", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(loggedWith(run, "WARN: The save file " + path + " is damaged (")) << run.output;
    EXPECT_TRUE(loggedWith(run, "WARN: The save file " + path + " did not read; it is kept as " + kept)) << run.output;
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(testsupport::readFile(kept) == bytes);
    EXPECT_EQ(gametest::readText(path + ".unreadable"), "kept by an earlier run");
    // The new save is the game's own.
    EXPECT_NE(openSave(sandbox, "settings.lua").find("scenario = \"quiet\""), std::string::npos);
  }

  // A save that reads is replaced as always, and nothing is kept.
  GameSandbox sandbox;
  testsupport::writeFile(sandbox.save + "/settings.lua", seal(sandbox, progress, userKeyHex(sandbox)));
  ScopedEnv scenario("APPGAME_SCENARIO", "quiet");
  const shelltest::PlayerResult run = sandbox.play({"--frames", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists(sandbox.save + "/settings.lua.unreadable"));
  const std::string saved = openSave(sandbox, "settings.lua");
  EXPECT_NE(saved.find("volume = 0.5"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[\"score\"] = 12500"), std::string::npos) << saved;
}

// A game's saves stay in the directory it locked: when the player moves the save directory away during play and
// makes a new one under its name (where a second game may start), the teardown's save lands in the moved
// directory and nothing in the new one.
TEST(GameAppPlayer, TheSavesStayInTheLockedDirectoryWhenItIsMovedDuringPlay) {
  GameSandbox sandbox;
  ScopedEnv scenario("APPGAME_SCENARIO", "quiet");
  shelltest::PlayerProcess player = sandbox.start({"--frames", "0"});
  ASSERT_TRUE(player.waitForLog("INFO: Entering main loop"));
  const std::string moved = sandbox.root + "/save.old";
  std::filesystem::rename(sandbox.save, moved);
  std::filesystem::create_directory(sandbox.save);
  player.signal(SIGTERM);
  const shelltest::PlayerResult run = player.finish();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(openSave(sandbox, "settings.lua", moved).find("scenario = \"quiet\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(sandbox.save));
}

// Script code that never ends, wherever the engine runs it, is stopped past the data tree's time setting
// (script.seconds) with a message naming the callback and the time; one that grows without end is stopped at
// the interpreter's memory limit (with time enough that a busy machine cannot make it a time-out). The run
// ends with 1 as on any script error (also in the teardown, whose playtime is then lost), and the settings are
// saved.
TEST(GameAppPlayer, AScriptThatNeverEndsOrGrowsWithoutEndIsStoppedAndTheSavesAreWritten) {
  struct Case {
    const char* scenario;
    const char* seconds;  // the setting's text; null for none
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"loop in update", "2\n", 1,
       "Caught runtime exception: The game logic's update was stopped: Lua code ran past its time limit of 2 "
       "seconds"},
      {"loop in text", " 2 ", 1,
       "did not load (running): The game logic's text was stopped: Lua code ran past its time limit of 2 seconds"},
      {"loop in calculatePlaytime", "2", 1,
       "ERROR: Game teardown: calculatePlaytime failed: The game logic's calculatePlaytime was stopped: Lua code ran "
       "past its time limit of 2 seconds"},
      {"grow in update", "3600", 1,
       "Caught runtime exception: The game logic's update was stopped: Lua code needed more memory than its limit of "
       "268435456 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    GameSandbox sandbox;
    if (c.seconds) sandbox.write("data/data/script.seconds", c.seconds);
    ScopedEnv scenario("APPGAME_SCENARIO", c.scenario);
    const shelltest::PlayerResult run = sandbox.play({"--frames", "5"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE(loggedWith(run, c.message)) << run.output;
    // The player shows the reason.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    const std::string saved = openSave(sandbox, "settings.lua");
    EXPECT_NE(saved.find(std::string("scenario = \"") + c.scenario + "\""), std::string::npos) << saved;
  }
}

}  // namespace
}  // namespace apptest
