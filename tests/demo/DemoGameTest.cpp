// The demo game played end to end, as the TV runs it: the game player (tvplayer) loads the game library,
// calls Game_Main on the demo's packed data tree and plays an input script that turns the volume down in the
// settings, starts the first level, aims at its tower and launches; SDL's disk driver records the sound. A
// second run on the same save directory follows. Everything is checked from outside: the exit code and the
// log, the saved scores decrypted with openssl under the demo's user key and read by a stock Lua, the
// screenshot's pixels against the level's layout (read from the level's source by the same Lua) and the
// sprites' own pictures, and the recorded sound.
#include <gtest/gtest.h>
#include <png.h>
#include <shell/PlayerRun.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using shelltest::PlayerResult;
using shelltest::PlayerSandbox;

// The frames of the first run (the player's frames count from 1; a frame's events reach the game while it
// makes that frame). The pointer starts in the middle of the screen and moves 0.7 pixels per raw unit. The
// player presents at most 60 frames a second, but a busy machine makes them slower and the game's clock then
// moves further in a frame: the menus are worked before the launch, so that nothing depends on how far the
// flight has come at a given frame, and the run ends at least 100 frames (well over a second of play) after
// the launch, when the ball has broken blocks, whether the level is still on or already cleared.
constexpr int SHOT_FRAME = 28;  // the screenshot: the level built, the pointer on its aim, nothing launched
constexpr int LAST_FRAME = 132;
const char* const INPUT =
    "# The title: to the top left corner (the first motion is dropped), then to Settings at (960, 660).\n"
    "3 move -1000 -1000\n"
    "4 move -1000 -1000\n"
    "5 move -1000 -1000\n"
    "6 move 1000 943\n"
    "7 move 371 0\n"
    "8 button down\n"
    "9 button up\n"
    "# The settings: the volume's minus at (1010, 430) twice, then Back at (960, 780), which saves them.\n"
    "11 move 71 -329\n"
    "12 button down\n"
    "13 button up\n"
    "15 button down\n"
    "16 button up\n"
    "18 move -71 500\n"
    "19 button down\n"
    "20 button up\n"
    "# The title again: Play at (960, 560) starts the first level.\n"
    "22 move 0 -314\n"
    "23 button down\n"
    "24 button up\n"
    "# Aim at (879, 615), which sends the ball through the tower's upper floor, and launch.\n"
    "26 move -115 79\n"
    "30 key down enter\n"
    "31 key up enter\n";

// The disk driver waits this many milliseconds between two buffers of a tenth of a second: the recording runs
// about four times faster than the game, so sounds started at different frames lie well apart in it.
const char* const DISK_AUDIO_DELAY_MS = "25";
constexpr int RATE = 22050;  // the game's output: 22050 Hz, stereo, 16-bit

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trim(std::string text) {
  while (!text.empty() && isspace((unsigned char)text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && isspace((unsigned char)text[start])) ++start;
  return text.substr(start);
}

/// Runs a program; fails the test when it does not exit with 0. Answers what it printed.
std::string runTool(const std::vector<std::string>& command) {
  std::string output;
  const int code = PlayerSandbox::run(command, &output);
  EXPECT_EQ(code, 0) << command[0] << ": " << output;
  return output;
}

/// A stock Lua runs the file (a level or a data table of the demo, or a decrypted save) and prints the values
/// of the expressions, separated by spaces.
std::vector<double> luaNumbers(const std::string& file, const std::string& expressions) {
  std::istringstream words(
      runTool({"lua5.1", "-e", "dofile('" + file + "') io.write(table.concat({" + expressions + "}, ' '))"}));
  std::vector<double> numbers;
  for (double value; words >> value;) numbers.push_back(value);
  return numbers;
}

/// An RGBA picture read with libpng.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;

  static Picture read(const std::string& path) {
    Picture picture;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
      png_image_free(&image);
      return picture;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba = std::move(pixels);
    return picture;
  }

  std::vector<int> at(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

/// Whether two colours differ by at most the tolerance in every channel.
bool near(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

std::string show(const std::vector<int>& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

/// Puts the packed demo game into the sandbox's data directory.
void copyDemoTree(const PlayerSandbox& sandbox) {
  std::filesystem::copy(std::string(DEMO_DATA_ROOT) + "/data", sandbox.data + "/data",
                        std::filesystem::copy_options::recursive);
}

/// The demo's user key (64 hex digits) from the sandbox's data tree.
std::string userKey(const PlayerSandbox& sandbox) { return trim(readText(sandbox.data + "/data/user.key")); }

/// Plays the demo game in the sandbox (its data tree already there) for the frames with the input script and
/// any further options.
PlayerResult playScript(const PlayerSandbox& sandbox, int frames, const std::string& input,
                        const std::vector<std::string>& options = {}) {
  std::vector<std::string> all = {"--frames", std::to_string(frames), "--input", sandbox.write("input.txt", input)};
  all.insert(all.end(), options.begin(), options.end());
  return sandbox.play(all);
}

/// How often the part occurs in the text.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// The two runs of the scenario on one sandbox.
struct DemoRuns {
  PlayerSandbox sandbox;
  PlayerResult first;
  PlayerResult second;

  void play() {
    copyDemoTree(sandbox);
    setenv("SDL_DISKAUDIODELAY", DISK_AUDIO_DELAY_MS, 1);
    const std::string input = sandbox.write("input.txt", INPUT);
    first = sandbox.play({"--log", "--frames", std::to_string(LAST_FRAME), "--input", input, "--screenshot",
                          std::to_string(SHOT_FRAME) + ":" + sandbox.root + "/shot.png", "--audio",
                          "disk:" + sandbox.root + "/sound.raw"});
    unsetenv("SDL_DISKAUDIODELAY");
    // What the first run saved, kept before the second run writes over it.
    std::error_code missing;
    std::filesystem::copy_file(sandbox.save + "/highscores.lua", sandbox.root + "/highscores-1.lua", missing);
    second = sandbox.play({"--frames", "8"});
  }

  /// The first run's saved scores: decrypted by openssl with the demo's user key, run by a stock Lua.
  std::vector<double> savedScores(const std::string& expressions) const {
    return savedNumbers(sandbox, sandbox.root + "/highscores-1.lua", expressions);
  }

  /// A save of the sandbox decrypted by openssl with the demo's user key and run by a stock Lua: the values of
  /// the expressions.
  static std::vector<double> savedNumbers(const PlayerSandbox& sandbox, const std::string& save,
                                          const std::string& expressions) {
    const std::string plain = sandbox.root + "/save-plain.lua";
    runTool({"openssl", "enc", "-d", "-aes-256-cbc", "-K", userKey(sandbox), "-iv", std::string(32, '0'), "-in", save,
             "-out", plain});
    return luaNumbers(plain, expressions);
  }
};

std::string sanitizerFinding(const std::string& output) {
  for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
    const size_t at = output.find(mark);
    if (at != std::string::npos) return output.substr(at > 200 ? at - 200 : 0, 800);
  }
  return "";
}

// Both runs end with 0 after the power key, tear down in order and leave no sanitizer finding.
void checkEnds(const DemoRuns& runs) {
  for (const PlayerResult* run : {&runs.first, &runs.second}) {
    EXPECT_EQ(run->exitCode, 0) << run->output;
    std::string why;
    EXPECT_TRUE(
        run->loggedInOrder({"INFO: Creating GLES2 context", "INFO: Entering main loop", "INFO: SDLK_REMOTE_POWER",
                            "Exiting main loop", "INFO: ~SmartTVOSInterface()", "INFO: App::deleteApp()",
                            "INFO: SDL_Quit()", "INFO: uninit_qvane()", "INFO: Game_Main2() -> 0"},
                           &why))
        << why << "\n"
        << run->output;
    EXPECT_FALSE(run->logged("ERROR: ...")) << run->output;
    EXPECT_EQ(sanitizerFinding(run->output), "");
  }
  EXPECT_NE(runs.first.output.find("demo: level 1 (level1), 2 crystals, 3 shots"), std::string::npos)
      << runs.first.output;
}

// The shot broke blocks, and the saved scores say how many.
void checkScores(const DemoRuns& runs) {
  // lastGame: the level played when the game ended, its points and the number of objects that broke.
  const std::vector<double> saved =
      runs.savedScores("lastGame.score, lastGame.removed, lastGame.shots, levels.level1.best, stats.blocksDestroyed");
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_GT(saved[0], 0) << "the score rose";
  EXPECT_GT(saved[1], 0) << "blocks were removed";
  EXPECT_EQ(saved[2], 1) << "one shot";
  EXPECT_EQ(saved[3], saved[0]) << "the first run's points are the level's best score";
  EXPECT_EQ(saved[4], saved[1]);
}

// The screenshot shows the sky, the ground and the blocks where the level puts them.
void checkScreenshot(const DemoRuns& runs) {
  const Picture shot = Picture::read(runs.sandbox.root + "/shot.png");
  ASSERT_EQ(shot.width, 1920);
  ASSERT_EQ(shot.height, 1080);

  // The level's camera and two of its blocks, and the theme's colours, from the sources.
  const std::string level = std::string(DEMO_SOURCE) + "/levels/level1.lua";
  const std::vector<double> view =
      luaNumbers(level,
                 "castleCameraData.x, castleCameraData.y, castleCameraData.scale, world.s1.x, world.s1.y, world.p1.x, "
                 "world.p1.y");
  ASSERT_EQ(view.size(), 7u);
  const std::vector<double> colours =
      luaNumbers(std::string(DEMO_SOURCE) + "/scripts/blocks.lua",
                 "themes.meadow.color.r, themes.meadow.color.g, themes.meadow.color.b, themes.meadow.groundColor.r, "
                 "themes.meadow.groundColor.g, themes.meadow.groundColor.b");
  ASSERT_EQ(colours.size(), 6u);
  auto screen = [&](double x, double y) {
    return std::make_pair(int(std::lround((20 * x - view[0]) * view[2])),
                          int(std::lround((20 * y - view[1]) * view[2])));
  };
  auto spriteColour = [](const char* name) {
    const Picture sprite = Picture::read(std::string(DEMO_ART) + "/" + name);
    EXPECT_GT(sprite.width, 0) << name;
    return sprite.width ? sprite.at(sprite.width / 2, sprite.height / 2) : std::vector<int>{-1000, -1000, -1000};
  };

  const std::vector<int> sky = {int(colours[0]), int(colours[1]), int(colours[2])};
  const std::vector<int> ground = {int(colours[3]), int(colours[4]), int(colours[5])};
  // The sky between the title bar and the clouds, the ground below the grass at the bottom of the screen.
  for (int x : {700, 960, 1250}) EXPECT_TRUE(near(shot.at(x, 200), sky, 2)) << x << ": " << show(shot.at(x, 200));
  for (int x : {100, 960, 1800}) EXPECT_TRUE(near(shot.at(x, 1060), ground, 2)) << x << ": " << show(shot.at(x, 1060));
  // The stone block and the left wooden pillar, in the colours of their sprites' middles.
  const auto stone = screen(view[3], view[4]);
  EXPECT_TRUE(near(shot.at(stone.first, stone.second), spriteColour("stone_box.png"), 8))
      << show(shot.at(stone.first, stone.second));
  const auto pillar = screen(view[5], view[6]);
  EXPECT_TRUE(near(shot.at(pillar.first, pillar.second), spriteColour("wood_pillar.png"), 8))
      << show(shot.at(pillar.first, pillar.second));
  // Where the shot will go, the sky shows no block yet.
  EXPECT_FALSE(near(shot.at(stone.first, stone.second), sky, 30));
}

// The recording holds the sound of the impact after the launch.
void checkRecording(const DemoRuns& runs) {
  // 16-bit stereo samples at 22050 Hz; a sound is a run of frames above the noise floor, and two runs are apart
  // when at least 50 ms of quiet lie between them.
  std::ifstream in(runs.sandbox.root + "/sound.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), size_t(RATE) * 4) << "at least a second recorded";
  struct Run {
    size_t start, end;
  };
  std::vector<Run> sounds;
  const size_t gap = RATE / 20;
  const size_t frames = bytes.size() / 4;
  for (size_t f = 0; f < frames; ++f) {
    int16_t left, right;
    memcpy(&left, &bytes[f * 4], 2);
    memcpy(&right, &bytes[f * 4 + 2], 2);
    if (std::abs(int(left)) < 200 && std::abs(int(right)) < 200) continue;
    if (!sounds.empty() && f - sounds.back().end <= gap)
      sounds.back().end = f;
    else
      sounds.push_back({f, f});
  }
  // The clicks of the buttons last 50 ms; the launch is the first sound longer than 0.2 s. After it, a sound of
  // more than 0.15 s: something the ball hit or broke.
  auto seconds = [](const Run& r) { return double(r.end - r.start) / RATE; };
  size_t launch = 0;
  while (launch < sounds.size() && seconds(sounds[launch]) <= 0.2) ++launch;
  ASSERT_LT(launch, sounds.size()) << sounds.size() << " sounds, none long enough to be the launch";
  bool impact = false;
  for (size_t i = launch + 1; i < sounds.size(); ++i) impact = impact || seconds(sounds[i]) > 0.15;
  EXPECT_TRUE(impact) << "no sound after the launch at " << double(sounds[launch].start) / RATE << " s";
}

// The game's "demo:" lines go out as they are written, though its output is a file: in the first run's output,
// where the log lines go unbuffered, each comes before the power key that ends the run.
void checkDemoLines(const DemoRuns& runs) {
  const std::string& output = runs.first.output;
  const size_t power = output.find("INFO: SDLK_REMOTE_POWER");
  ASSERT_NE(power, std::string::npos) << output;
  int lines = 0;
  for (size_t at = output.find("demo: "); at != std::string::npos; at = output.find("demo: ", at + 1)) {
    ++lines;
    EXPECT_LT(at, power) << output.substr(at, output.find('\n', at) - at) << " came out after the run ended";
  }
  EXPECT_GE(lines, 2) << "the run's start and the level's start";
}

// The second run starts from the settings and scores the first one saved.
void checkSecondRun(const DemoRuns& runs) {
  // The first run turned the volume down twice and broke blocks; the second run read both at its start, and
  // the level to play next: the second once the first run cleared the first.
  const std::vector<double> best = runs.savedScores("levels.level1.best");
  ASSERT_EQ(best.size(), 1u);
  const bool cleared = runs.first.output.find("demo: level 1 cleared") != std::string::npos;
  std::ostringstream expected;
  expected << "demo: run 2, volume 0.8, sound true, language en_EN, level " << (cleared ? 2 : 1) << ", best total "
           << best[0];
  EXPECT_NE(runs.second.output.find(expected.str()), std::string::npos) << expected.str() << "\n" << runs.second.output;
  EXPECT_NE(runs.first.output.find("demo: run 1, volume 1.0,"), std::string::npos) << runs.first.output;
}

TEST(DemoGame, PlaysTheFirstLevelHeadlessAndASecondRunStartsFromItsSaves) {
  DemoRuns runs;
  runs.play();
  {
    SCOPED_TRACE("the runs' ends");
    checkEnds(runs);
  }
  {
    SCOPED_TRACE("the saved scores");
    checkScores(runs);
  }
  {
    SCOPED_TRACE("the screenshot");
    checkScreenshot(runs);
  }
  {
    SCOPED_TRACE("the recorded sound");
    checkRecording(runs);
  }
  {
    SCOPED_TRACE("the second run");
    checkSecondRun(runs);
  }
  {
    SCOPED_TRACE("the demo lines");
    checkDemoLines(runs);
  }
}

// The power key ends the game on any screen; the points of a level still being played are kept as its best
// score from every screen that stands over it, and from no other. The last game is the level being played, with
// the shots fired in it: none in a level started afresh after a shot.
TEST(DemoGame, PowerKeepsTheRunningLevelsScoreFromEveryScreenOverIt) {
  // From the title, OK starts the first level (Play lies under the pointer in the middle of the screen); Return
  // pauses it, and OK on the pause presses Settings (under the pointer); Exit asks whether to quit.
  const char* const START = "3 key down enter\n4 key up enter\n";
  const char* const PAUSE = "8 key down return\n9 key up return\n";
  const char* const SETTINGS = "12 key down enter\n13 key up enter\n";
  const char* const QUIT = "16 key down exit\n17 key up exit\n";
  // The pointer wakes in the middle of the screen (the first motion is dropped); OK in the level launches
  // towards it, too early to hit anything before the pause. The pointer then goes down to Try again at
  // (960, 628), or to Menu at (960, 732) and back up to the title's Play at (960, 560).
  const std::string SHOT = std::string("2 move 0 1\n") + START + "6 key down enter\n7 key up enter\n" + PAUSE;
  const char* const TRY_AGAIN = "10 move 0 126\n12 key down enter\n13 key up enter\n";
  const char* const MENU_PLAY =
      "10 move 0 274\n12 key down enter\n13 key up enter\n14 move 0 -246\n16 key down enter\n17 key up enter\n";
  const struct {
    const char* screen;
    std::string input;
    bool recorded;
    int fired;
  } table[] = {
      {"the level", START, true, 0},
      {"the pause", std::string(START) + PAUSE, true, 0},
      {"the quit question over the level", std::string(START) + QUIT, true, 0},
      {"the settings opened from the pause", std::string(START) + PAUSE + SETTINGS, true, 0},
      {"the quit question over those settings", std::string(START) + PAUSE + SETTINGS + QUIT, true, 0},
      {"the quit question over the title", QUIT, false, 0},
      {"the level tried again after a shot", SHOT + TRY_AGAIN, true, 1},
      {"the level played again from the menu after a shot", SHOT + MENU_PLAY, true, 1},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.screen);
    PlayerSandbox sandbox;
    copyDemoTree(sandbox);
    const PlayerResult run = playScript(sandbox, 20, row.input);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.logged("INFO: SDLK_REMOTE_POWER"));
    // The level's entry and the last game are written only when a level's score is recorded.
    const std::vector<double> saved = DemoRuns::savedNumbers(
        sandbox, sandbox.save + "/highscores.lua",
        "levels.level1 and levels.level1.best or -1, lastGame and lastGame.shots or -1, stats.shotsFired or 0");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], row.recorded ? 0 : -1) << "no hit, no points";
    EXPECT_EQ(saved[1], row.recorded ? 0 : -1) << "no shot in the level being played";
    EXPECT_EQ(saved[2], row.fired) << "shots fired in the run";
  }
}

// A level whose packed file does not load is not played: the engine logs why, the title comes back with a
// notice over it, and the game goes on (back to the title, Play again, the same notice) until Power ends it
// as usual.
TEST(DemoGame, ALevelThatDoesNotLoadIsNotPlayedAndTheGameGoesOn) {
  const std::vector<double> sky = luaNumbers(std::string(DEMO_SOURCE) + "/scripts/blocks.lua",
                                             "themes.meadow.color.r, themes.meadow.color.g, themes.meadow.color.b");
  ASSERT_EQ(sky.size(), 3u);
  const struct {
    const char* damage;
    std::function<void(const std::string&)> apply;
  } table[] = {
      {"cut short",
       [](const std::string& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2 + 3); }},
      {"damaged in its first block",
       [](const std::string& file) {
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(5);
         bytes.put('\x5a');
       }},
      {"missing", [](const std::string& file) { std::filesystem::remove(file); }},
      {"the second level's file in its place",
       [](const std::string& file) {
         std::filesystem::copy_file(std::filesystem::path(file).replace_filename("level2.lua"), file,
                                    std::filesystem::copy_options::overwrite_existing);
       }},
  };
  // OK on the title plays the first level; Return closes the notice, OK plays again.
  const char* const INPUT =
      "3 key down enter\n4 key up enter\n10 key down return\n11 key up return\n16 key down enter\n"
      "17 key up enter\n";
  for (const auto& row : table) {
    SCOPED_TRACE(row.damage);
    PlayerSandbox sandbox;
    copyDemoTree(sandbox);
    const std::string level = sandbox.data + "/data/levels/level1.lua";
    ASSERT_TRUE(std::filesystem::exists(level));
    row.apply(level);
    const std::string notice = sandbox.root + "/notice.png", title = sandbox.root + "/title.png";
    const PlayerResult run =
        playScript(sandbox, 22, INPUT, {"--screenshot", "8:" + notice, "--screenshot", "14:" + title});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string why;
    EXPECT_TRUE(run.loggedInOrder({"Loading level from file...", "Unable to load level.", "ERROR: Level ...",
                                   "INFO: SDLK_REMOTE_POWER", "INFO: Game_Main2() -> 0"},
                                  &why))
        << why << "\n"
        << run.output;
    EXPECT_EQ(occurrences(run.output, "demo: level 1 (level1) cannot be played\n"), 2u) << "once for each try\n"
                                                                                        << run.output;
    EXPECT_EQ(run.output.find("Caught runtime exception"), std::string::npos) << run.output;
    EXPECT_EQ(sanitizerFinding(run.output), "");
    // The notice dims the title; closed, the title is seen alone.
    const Picture dimmed = Picture::read(notice), alone = Picture::read(title);
    ASSERT_EQ(dimmed.width, 1920);
    ASSERT_EQ(alone.width, 1920);
    for (int c = 0; c < 3; ++c) {
      EXPECT_LT(dimmed.at(60, 200)[c], 0.75 * sky[c]) << show(dimmed.at(60, 200));
      EXPECT_NEAR(alone.at(60, 200)[c], sky[c], 2) << show(alone.at(60, 200));
    }
    // No level was played, so none was recorded.
    const std::vector<double> saved = DemoRuns::savedNumbers(sandbox, sandbox.save + "/highscores.lua",
                                                             "lastGame and 1 or 0, levels.level1 and 1 or 0");
    EXPECT_EQ(saved, std::vector<double>({0, 0}));
  }
}

/// Puts a save of the Lua text into the sandbox's save directory: plain, or encrypted by openssl with the demo's
/// user key as the game writes its saves.
void plantSave(const PlayerSandbox& sandbox, const std::string& name, const std::string& text, bool encrypted) {
  const std::string save = sandbox.save + "/" + name;
  if (!encrypted) {
    std::ofstream(save, std::ios::binary) << text;
    return;
  }
  const std::string plain = sandbox.write(name + ".plain", text);
  runTool({"openssl", "enc", "-aes-256-cbc", "-nosalt", "-K", userKey(sandbox), "-iv", std::string(32, '0'), "-in",
           plain, "-out", save});
}

/// The lines of the text that begin with one of the prefixes, sorted.
std::vector<std::string> linesStartingWith(const std::string& text, const std::vector<std::string>& prefixes) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    for (const std::string& prefix : prefixes)
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Saves that read as good but hold values the demo cannot play with (of the wrong type, out of range, not whole,
// NaN or infinite): each such value takes its default with a warning that names the entry, Play starts the level
// the checked settings say, and the saves written at the end hold the defaults. Good values, at the ends of
// their ranges, are kept without a word.
TEST(DemoGame, SavedValuesItCannotPlayWithTakeTheirDefaultsWithAWarning) {
  // OK on the title presses Play; Power comes while the level is played, and its score is recorded. A row that
  // fires launches a shot at the pointer with OK once the level is on.
  const char* const PLAY = "3 key down enter\n4 key up enter\n";
  const char* const PLAY_AND_FIRE = "3 key down enter\n4 key up enter\n6 key down enter\n7 key up enter\n";
  // What the settings saved at the end hold: the level, the volume, the runs, the sound, the language, and a
  // playing time that is a time.
  const char* const SETTINGS_BACK =
      "level, volume, runs, audioEnabled and 1 or 0, locale == 'de_DE' and 1 or 0, "
      "(playtime >= 0 and playtime < 1e999) and 1 or 0";
  const std::vector<double> DEFAULTS_BACK = {1, 1, 1, 1, 0, 1};
  const char* const DEFAULTS_START = "demo: run 1, volume 1.0, sound true, language en_EN, level 1, best total 0";
  const std::string LONG(50, 'x');
  const struct {
    const char* values;
    bool encrypted;
    std::string settings, highscores;
    std::vector<std::string> warnings;
    std::string start;
    int level;
    std::vector<double> settingsBack;
    std::string scoresBack;
    std::vector<double> scoresExpected;
    bool fires = false;
  } table[] = {
      {"numbers out of range",
       false,
       "level = 0\nvolume = 1.5\nruns = -5\nplaytime = -3\n",
       "levels = {level1 = {best = -10, stars = 4, removed = 2.5}, level2 = {best = 700, stars = 9}}\n"
       "stats = {shotsFired = -1, blocksDestroyed = 1.5}\ntotal = -1\n",
       {"WARN: settings.level holds 0, which is not a level from 1 to 3; it is 1",
        "WARN: settings.volume holds 1.5, which is not a volume from 0 to 1; it is 1",
        "WARN: settings.runs holds -5, which is not a count from 0 to 16777215; it is 0",
        "WARN: settings.playtime holds -3, which is not a playing time; it is 0",
        "WARN: highscores.levels.level1.best holds -10, which is not a score from 0 to 16777215; it is 0",
        "WARN: highscores.levels.level1.stars holds 4, which is not a number of stars from 0 to 3; it is 0",
        "WARN: highscores.levels.level1.removed holds 2.5, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.levels.level2.stars holds 9, which is not a number of stars from 0 to 3; it is 0",
        "WARN: highscores.stats.shotsFired holds -1, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.stats.blocksDestroyed holds 1.5, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.total holds -1, which is not a score from 0 to 16777215; it is removed"},
       DEFAULTS_START,
       1,
       DEFAULTS_BACK,
       // The second level's good best score stays, and counts in the total.
       "levels.level2.best, levels.level2.stars, levels.level1.best, levels.level1.stars, levels.level1.removed, "
       "total, stats.shotsFired or 0",
       {700, 0, 0, 0, 0, 700, 0}},
      {"numbers that are not whole, NaN or infinite",
       false,
       "level = 1.5\nvolume = 0/0\nruns = 1e999\nplaytime = -1e999\n",
       "levels = {level3 = {best = 0/0, stars = 1.5, removed = -1e999}}\n"
       "stats = {shotsFired = 1e999, blocksDestroyed = 0/0}\ntotal = 2.5\n",
       {"WARN: settings.level holds 1.5, which is not a level from 1 to 3; it is 1",
        "WARN: settings.volume holds nan, which is not a volume from 0 to 1; it is 1",
        "WARN: settings.runs holds inf, which is not a count from 0 to 16777215; it is 0",
        "WARN: settings.playtime holds -inf, which is not a playing time; it is 0",
        "WARN: highscores.levels.level3.best holds nan, which is not a score from 0 to 16777215; it is 0",
        "WARN: highscores.levels.level3.stars holds 1.5, which is not a number of stars from 0 to 3; it is 0",
        "WARN: highscores.levels.level3.removed holds -inf, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.stats.shotsFired holds inf, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.stats.blocksDestroyed holds nan, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.total holds 2.5, which is not a score from 0 to 16777215; it is removed"},
       DEFAULTS_START,
       1,
       DEFAULTS_BACK,
       "levels.level3.best, levels.level3.stars, levels.level3.removed or 0, stats.shotsFired or 0, "
       "stats.blocksDestroyed or 0, total",
       {0, 0, 0, 0, 0, 0}},
      {"values of the wrong type, encrypted as the game saves",
       true,
       "level = '2'\nvolume = 'loud'\naudioEnabled = 'yes'\nruns = {}\nplaytime = true\nlocale = 'fr_FR'\n",
       "levels = {level1 = 5, level2 = {best = '100', stars = false, removed = {0}}, [1] = 'x'}\n"
       "stats = {shotsFired = '3', blocksDestroyed = true}\ntotal = '600'\n",
       {"WARN: settings.level holds \"2\", which is not a level from 1 to 3; it is 1",
        "WARN: settings.volume holds \"loud\", which is not a volume from 0 to 1; it is 1",
        "WARN: settings.audioEnabled holds \"yes\", which is not true or false; it is true",
        "WARN: settings.runs holds an empty table, which is not a count from 0 to 16777215; it is 0",
        "WARN: settings.playtime holds true, which is not a playing time; it is 0",
        "WARN: settings.locale holds \"fr_FR\", which is not a language of the game; it is removed",
        "WARN: highscores.levels.level1 holds 5, which is not a level's scores; it is removed",
        "WARN: highscores.levels.level2.best holds \"100\", which is not a score from 0 to 16777215; it is 0",
        "WARN: highscores.levels.level2.stars holds false, which is not a number of stars from 0 to 3; it is 0",
        "WARN: highscores.levels.level2.removed holds a table, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.levels[1] holds \"x\", which is not a level's scores; it is removed",
        "WARN: highscores.stats.shotsFired holds \"3\", which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.stats.blocksDestroyed holds true, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.total holds \"600\", which is not a score from 0 to 16777215; it is removed"},
       DEFAULTS_START,
       1,
       DEFAULTS_BACK,
       // A string of digits would read back as a number here.
       "levels.level1.best, levels.level2.best, levels.level2.stars, levels[1] and 1 or 0, stats.shotsFired or 0, "
       "total",
       {0, 0, 0, 0, 0, 0}},
      {"whole tables of the wrong type, and strings shown on one line",
       false,
       "level = -3\naudioEnabled = 1\nlocale = 'de_DE\\n'\nvolume = '" + LONG + "'\n",
       "levels = 'none'\nstats = 7\ntotal = {}\n",
       {"WARN: settings.level holds -3, which is not a level from 1 to 3; it is 1",
        "WARN: settings.audioEnabled holds 1, which is not true or false; it is true",
        "WARN: settings.locale holds \"de_DE\\010\", which is not a language of the game; it is removed",
        "WARN: settings.volume holds \"" + LONG.substr(0, 40) + "\"..., which is not a volume from 0 to 1; it is 1",
        "WARN: highscores.levels holds \"none\", which is not a table of levels' scores; it is an empty table",
        "WARN: highscores.stats holds 7, which is not a table of counts; it is an empty table",
        "WARN: highscores.total holds an empty table, which is not a score from 0 to 16777215; it is removed"},
       DEFAULTS_START,
       1,
       DEFAULTS_BACK,
       "levels.level1.best, stats.shotsFired or 0, total",
       {0, 0, 0}},
      {"good values at the ends of their ranges",
       true,
       "volume = 0\naudioEnabled = false\nlevel = 3\nruns = 0\nplaytime = 12.5\nlocale = 'de_DE'\n",
       "levels = {level1 = {best = 4500, stars = 3, removed = 9}, level2 = {best = 0, stars = 0, removed = 0}}\n"
       "stats = {shotsFired = 12, blocksDestroyed = 30}\ntotal = 4500\n",
       {},
       "demo: run 1, volume 0.0, sound false, language de_DE, level 3, best total 4500",
       3,
       {3, 0, 1, 0, 1, 1},
       "levels.level1.best, levels.level1.stars, levels.level1.removed, levels.level2.best, levels.level2.stars, "
       "stats.shotsFired, stats.blocksDestroyed, total",
       {4500, 3, 9, 0, 0, 12, 30, 4500}},
      // Counts and scores are kept as whole numbers below 2^24, where every one is exact in the game's
      // single-precision numbers: two scores of 3e38 would add up to infinity, and 16777216 + 1 is 16777216.
      {"counts and scores beyond the top, encrypted",
       true,
       "runs = 16777216\n",
       "levels = {level1 = {best = 3e38, stars = 3, removed = 16777216}, level2 = {best = 3e38, stars = 3}}\n"
       "stats = {shotsFired = 3e38, blocksDestroyed = 16777216}\ntotal = 1e38\n",
       {"WARN: settings.runs holds 16777216, which is not a count from 0 to 16777215; it is 0",
        "WARN: highscores.levels.level1.best holds 3e+38, which is not a score from 0 to 16777215; it is 0",
        "WARN: highscores.levels.level1.removed holds 16777216, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.levels.level2.best holds 3e+38, which is not a score from 0 to 16777215; it is 0",
        "WARN: highscores.stats.shotsFired holds 3e+38, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.stats.blocksDestroyed holds 16777216, which is not a count from 0 to 16777215; it is removed",
        "WARN: highscores.total holds 1e+38, which is not a score from 0 to 16777215; it is removed"},
       DEFAULTS_START,
       1,
       DEFAULTS_BACK,
       "levels.level1.best, levels.level1.stars, levels.level1.removed, levels.level2.best, levels.level2.stars, "
       "total, stats.shotsFired or -1, stats.blocksDestroyed or -1",
       {0, 3, 0, 0, 3, 0, -1, -1}},
      // At the top a count stays, and the total of the best scores stops there; a shot is fired.
      {"counts and scores at the top",
       false,
       "runs = 16777215\n",
       "levels = {level1 = {best = 16777215, stars = 3, removed = 16777215}, level2 = {best = 16777215}, "
       "level3 = {best = 16777215}}\nstats = {shotsFired = 16777215, blocksDestroyed = 16777215}\ntotal = 16777215\n",
       {},
       "demo: run 16777215, volume 1.0, sound true, language en_EN, level 1, best total 16777215",
       1,
       {1, 1, 16777215, 1, 0, 1},
       "levels.level1.best, levels.level1.removed, levels.level2.best, levels.level3.best, total, stats.shotsFired, "
       "stats.blocksDestroyed, lastGame.shots",
       {16777215, 16777215, 16777215, 16777215, 16777215, 16777215, 16777215, 1},
       true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.values);
    PlayerSandbox sandbox;
    copyDemoTree(sandbox);
    plantSave(sandbox, "settings.lua", row.settings, row.encrypted);
    plantSave(sandbox, "highscores.lua", row.highscores, row.encrypted);
    const PlayerResult run = playScript(sandbox, 10, row.fires ? PLAY_AND_FIRE : PLAY);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(sanitizerFinding(run.output), "");
    std::vector<std::string> warnings = row.warnings;
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(linesStartingWith(run.output, {"WARN: settings", "WARN: highscores"}), warnings) << run.output;
    EXPECT_NE(run.output.find(row.start + "\n"), std::string::npos) << row.start << "\n" << run.output;
    const std::string level =
        "demo: level " + std::to_string(row.level) + " (level" + std::to_string(row.level) + "), ";
    EXPECT_NE(run.output.find(level), std::string::npos) << level << "\n" << run.output;
    // The saves written at the end: the defaults in place of the bad values, the good values as they were.
    EXPECT_EQ(DemoRuns::savedNumbers(sandbox, sandbox.save + "/settings.lua", SETTINGS_BACK), row.settingsBack);
    EXPECT_EQ(DemoRuns::savedNumbers(sandbox, sandbox.save + "/highscores.lua", row.scoresBack), row.scoresExpected);
  }
}

// The dialogs' layout, read from the game logic by a stock Lua with the engine's drawing recorded: every
// button and heading drawn on a dialog's panel stands inside the panel's rectangle, clear of the frame drawn
// around it (a button's own frame lies within its width and height; a heading's letters reach 30 pixels
// above and below its middle).
TEST(DemoGame, DialogsKeepTheirButtonsAndHeadingsOffTheirPanelsFrames) {
  PlayerSandbox sandbox;
  const std::string harness = sandbox.write("layout.lua", R"(
local noop = function() end
scriptPath = arg[1]
loadLuaFile = function(path) dofile(path) end
setRenderState, setSaturation, drawRect, setPhysicsEnabled = noop, noop, noop, noop
isPhysicsEnabled = function() return false end
cursor, keyPressed = {}, {}
res = {drawSprite = noop, drawCompoSprite = noop, getLocale = function() return "en_EN" end}
local boxes, headings
drawBoxNative = function(box, x, y, w, h, hanchor, vanchor, fill)
  boxes[#boxes + 1] = {x = x, y = y, w = w, h = h, panel = fill ~= nil}
end
drawUITextNative = function(item, x, y)
  if item.scaleY > 1 then headings[#headings + 1] = {x = x, y = y} end
end
dofile(arg[1] .. "/loadlist.lua")
dofile(arg[1] .. "/gamelogic.lua")
-- What lies under a dialog is not looked at.
drawPausedWorld, drawWorld, drawScreen, drawTitle = noop, noop, noop, noop
currentLevel, resultCleared, resultStars = 1, true, 0
highscores = {levels = {level1 = {best = 0}}}
scoreTable = {blocks = {score = 0}}
settings = {volume = 1, audioEnabled = true}
for _, name in ipairs({"drawPause", "drawSettings", "drawQuit", "drawResults", "drawUnplayable"}) do
  boxes, headings = {}, {}
  _G[name]()
  local panel, buttons = nil, 0
  for _, b in ipairs(boxes) do
    if b.panel then
      panel = b
    else
      buttons = buttons + 1
      -- A button's frame lies within its width and height; drawButtons draws its box 48 pixels smaller.
      local w, h = b.w + 48, b.h + 48
      if b.x - w / 2 < panel.x - panel.w / 2 or b.x + w / 2 > panel.x + panel.w / 2 or
        b.y - h / 2 < panel.y - panel.h / 2 or b.y + h / 2 > panel.y + panel.h / 2 then
        print(string.format("%s: the button at (%d, %d) reaches the panel's frame", name, b.x, b.y))
      end
    end
  end
  for _, t in ipairs(headings) do
    if t.y - 30 < panel.y - panel.h / 2 or t.y + 30 > panel.y + panel.h / 2 then
      print(string.format("%s: the heading at (%d, %d) reaches the panel's frame", name, t.x, t.y))
    end
  end
  print(string.format("%s: %d buttons, %d heading", name, buttons, #headings))
end
)");
  EXPECT_EQ(runTool({"lua5.1", harness, std::string(DEMO_SOURCE) + "/scripts"}),
            "drawPause: 4 buttons, 1 heading\n"
            "drawSettings: 5 buttons, 1 heading\n"
            "drawQuit: 2 buttons, 1 heading\n"
            "drawResults: 3 buttons, 1 heading\n"
            "drawUnplayable: 1 buttons, 1 heading\n");
}

/// A rectangle of the screen: left, top, right, bottom (exclusive).
struct Area {
  int left, top, right, bottom;
};

/// The first pixel of the area whose colour differs from its top left pixel's by more than the tolerance, or an
/// empty text when the area is of one colour.
std::string unevenPixel(const Picture& picture, const Area& area, int tolerance) {
  const std::vector<int> first = picture.at(area.left, area.top);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (!near(picture.at(x, y), first, tolerance))
        return show(picture.at(x, y)) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") and " +
               show(first) + " at (" + std::to_string(area.left) + ", " + std::to_string(area.top) + ")";
  return "";
}

// A dialog dims what lies under it, and its panel covers what it lies on: the sky away from the panels is
// dimmed, and the parts of a dialog's panel that hold nothing of the dialog's own, over the buttons, texts and
// scenery of the screen below, are of the panel's one colour.
TEST(DemoGame, DialogsDimWhatLiesUnderThemAndTheirPanelsCoverIt) {
  const std::vector<double> sky = luaNumbers(std::string(DEMO_SOURCE) + "/scripts/blocks.lua",
                                             "themes.meadow.color.r, themes.meadow.color.g, themes.meadow.color.b");
  ASSERT_EQ(sky.size(), 3u);
  // Settings is the title's second button: the pointer goes from the middle of the screen onto it (the first
  // motion is dropped) and stays at (960, 660).
  const std::string settings = "3 move 0 1\n4 move 0 172\n6 key down enter\n7 key up enter\n";
  const struct {
    const char* screen;
    std::string input;
    bool dimmed;
    std::vector<Area> covered;
  } table[] = {
      {"the title", "", false, {}},
      // Over the title's Play and Settings buttons (the pointer rests on Play in the middle of the screen).
      {"the quit question over the title",
       "3 key down exit\n4 key up exit\n",
       true,
       {{690, 518, 930, 552}, {990, 518, 1230, 552}, {690, 648, 1230, 668}}},
      // Over the title's panel, its Play button and its highlighted Settings button, beside the settings' labels.
      {"the settings over the title",
       settings,
       true,
       {{600, 455, 950, 490}, {830, 500, 955, 600}, {830, 606, 930, 700}}},
      // Over the settings' Sound and Language labels and their buttons.
      {"the quit question over the settings",
       settings + "10 key down exit\n11 key up exit\n",
       true,
       {{690, 515, 1230, 550}, {690, 560, 725, 665}, {1195, 435, 1230, 665}}},
      // Over the first level's clouds, hills and tower, beside the pause's buttons.
      {"the pause over the level",
       "3 key down enter\n4 key up enter\n8 key down return\n9 key up return\n",
       true,
       {{705, 275, 745, 795}, {1175, 275, 1215, 795}}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.screen);
    PlayerSandbox sandbox;
    copyDemoTree(sandbox);
    const std::string shot = sandbox.root + "/shot.png";
    const PlayerResult run = playScript(sandbox, 15, row.input, {"--screenshot", "14:" + shot});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture picture = Picture::read(shot);
    ASSERT_EQ(picture.width, 1920);
    const std::vector<int> pixel = picture.at(60, 200);
    for (int c = 0; c < 3; ++c) {
      if (row.dimmed)
        EXPECT_LT(pixel[c], 0.75 * sky[c]) << show(pixel);
      else
        EXPECT_NEAR(pixel[c], sky[c], 2) << show(pixel);
    }
    for (const Area& area : row.covered)
      EXPECT_EQ(unevenPixel(picture, area, 1), "") << "what lies under the panel shows through";
  }
}

}  // namespace
