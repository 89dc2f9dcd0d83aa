// The game player's input script and command line: what they accept, and the clear refusals of what they do
// not.
#include <gtest/gtest.h>
#include <player/FrameDriver.h>
#include <player/InputScript.h>
#include <player/PlayerOptions.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using player::InputEvent;
using player::InputScript;
using player::PlayerOptions;

// Checks the player's input script parser, its option parser and its frame pacing.
// InputScript::parse takes a script text and a name for messages, and it throws std::runtime_error
// naming the line of each refusal. InputScript::load adds checks on the file itself.
// PlayerOptions::parse takes the argument list and throws player::UsageError with an exact
// message. FrameDriver is built from a Plan and is called with each frame number through onFrame.
// The pacing test measures onFrame with a steady clock, so it checks lower bounds on wall time
// rather than exact times.
std::string describe(const InputEvent& e) {
  // Indexed by e.kind, so the order must follow InputEvent's kind values.
  const char* kinds[] = {"key down", "key up", "move", "button down", "button up", "status"};
  return std::to_string(e.frame) + " " + kinds[e.kind] + " " + std::to_string(e.a) + " " + std::to_string(e.b);
}

TEST(InputScript, ReadsEventsInFrameOrderKeepingScriptOrderWithinAFrame) {
  // The script shows that comments, blank lines and extra spaces are skipped. Key and status names
  // become the numbers in the expected list, and plain numbers are kept as given.
  InputScript script = InputScript::parse(
      "# aim and fire\n"
      "20 move -1000 -1000   # top left\n"
      "\n"
      "12 key down enter\n"
      "12 key up 13\n"
      "  20   button down\n"
      "21 button up\n"
      "3 status idle\n"
      "4 status fail\n"
      "5 status 7\n"
      "6 key down power\n6 key down return\n6 key down exit\n",
      "script");
  std::vector<std::string> events;
  for (const InputEvent& e : script.events()) events.push_back(describe(e));
  // Events are sorted by frame; within frame 6 and frame 20 they stay in script order. Only move
  // fills b, so every other kind has b set to 0.
  EXPECT_EQ(events,
            std::vector<std::string>({"3 status 1 0", "4 status -1 0", "5 status 7 0", "6 key down 333 0",
                                      "6 key down 344 0", "6 key down 345 0", "12 key down 354 0", "12 key up 13 0",
                                      "20 move -1000 -1000", "20 button down 0 0", "21 button up 0 0"}));
}

TEST(InputScript, RefusesMalformedLinesNamingTheLine) {
  const struct {
    const char* text;
    const char* message;
  } table[] = {
      {"0 key down enter", "s line 1: frame 0 is outside 1..10000000"},
      {"\nx key down enter", "s line 2: bad frame 'x'"},
      {"9999999999999 button up", "s line 1: bad frame '9999999999999'"},
      {"99999999999 button up", "s line 1: frame 99999999999 is outside 1..10000000"},
      {"5", "s line 1: no event after the frame"},
      {"5 jump", "s line 1: unknown event 'jump' (key, move, button, status)"},
      {"5 key press enter", "s line 1: key must be followed by down or up"},
      {"5 key down", "s line 1: expected 'FRAME key down|up KEY'"},
      {"5 key down menu", "s line 1: bad key 'menu'"},
      {"5 key down 512", "s line 1: key 512 is outside 0..511"},
      {"5 move 1 2 3", "s line 1: expected 'FRAME move DX DY'"},
      {"5 move 40000 0", "s line 1: motion 40000 is outside -32767..32767"},
      {"5 move 1.5 0", "s line 1: bad motion '1.5'"},
      {"5 button", "s line 1: expected 'FRAME button down|up'"},
      {"5 status sleeping", "s line 1: bad status 'sleeping'"},
      {"5 status 100", "s line 1: status 100 is outside 0..99"},
  };
  for (const auto& row : table) {
    try {
      InputScript::parse(row.text, "s");
      ADD_FAILURE() << row.text << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
}

TEST(InputScript, RefusesMoreEventsInAFrameThanSDLCanQueue) {
  std::string text;
  // Exactly MAX_EVENTS_PER_FRAME events in one frame are accepted, and one more in that frame is
  // refused.
  for (int i = 0; i < InputScript::MAX_EVENTS_PER_FRAME; ++i) text += "7 button down\n";
  EXPECT_EQ(InputScript::parse(text, "s").events().size(), size_t(InputScript::MAX_EVENTS_PER_FRAME));
  text += "7 button up\n";
  EXPECT_THROW(InputScript::parse(text, "s"), std::runtime_error);
}

TEST(InputScript, LoadRefusesMissingAndOversizedFiles) {
  EXPECT_THROW(InputScript::load("/nonexistent/script.txt"), std::runtime_error);
  std::string path = testing::TempDir() + "big-script.txt";
  {
    std::ofstream big(path);
    // Each line is 1023 '#' plus a newline, 1024 bytes. The loop writes until the byte count
    // passes MAX_BYTES, so the file is all comment yet too big.
    std::string comment(1023, '#');
    for (size_t written = 0; written <= InputScript::MAX_BYTES; written += 1024) big << comment << '\n';
  }
  // The inner block has closed the stream, so the whole file is on disk before load reads it.
  try {
    InputScript::load(path);
    ADD_FAILURE() << "an oversized script was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
  }
}

TEST(PlayerOptions, ReadsOptionsAndOperands) {
  PlayerOptions options =
      PlayerOptions::parse({"--headless", "--frames=12", "--screenshot", "3:shot.png", "--input", "in.txt", "--audio",
                            "disk:out.raw", "--log", "--gesture-status", "2,fail,1", "--refuse",
                            "HideCursor,HideHelpBar", "--gles-versions", "1", "--fps=30", "lib.so", "data", "save"});
  EXPECT_EQ(options.display, PlayerOptions::DISPLAY_HEADLESS);
  EXPECT_EQ(options.frames, 12);
  ASSERT_EQ(options.screenshots.size(), 1u);
  EXPECT_EQ(options.screenshots[0].frame, 3);
  EXPECT_EQ(options.screenshots[0].file, "shot.png");
  EXPECT_EQ(options.inputScript, "in.txt");
  EXPECT_EQ(options.audio, "disk:out.raw");
  EXPECT_TRUE(options.log);
  // "fail" in the gesture list becomes -1, the same as the script's status fail.
  EXPECT_EQ(options.gestureStatuses, std::vector<int>({2, -1, 1}));
  EXPECT_EQ(options.refused, std::vector<std::string>({"HideCursor", "HideHelpBar"}));
  EXPECT_EQ(options.glesVersions, 1u);
  EXPECT_EQ(options.framesPerSecond, 30);
  EXPECT_EQ(options.library, "lib.so");
  EXPECT_EQ(options.dataDirectory, "data");
  EXPECT_EQ(options.saveDirectory, "save");
  EXPECT_EQ(PlayerOptions::parse({"--gles-versions=none", "a", "b", "c"}).glesVersions, 0u);
  // --help is accepted without any operands.
  EXPECT_TRUE(PlayerOptions::parse({"--help"}).help);
  EXPECT_EQ(PlayerOptions::parse({"a", "b", "c"}).framesPerSecond, 60) << "the TV display's pace by default";
  // A rate of 0 is accepted and turns pacing off.
  EXPECT_EQ(PlayerOptions::parse({"--fps=0", "a", "b", "c"}).framesPerSecond, 0);
}

TEST(PlayerOptions, RefusesWhatItCannotRun) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } table[] = {
      {{"lib.so", "data"}, "expected GAME_LIBRARY DATA_DIR SAVE_DIR, got 2 operand(s)"},
      {{"--speed", "a", "b", "c"}, "unknown option --speed"},
      {{"a", "b", "c", "--frames"}, "--frames needs a value"},
      {{"--frames", "-3", "a", "b", "c"}, "--frames needs a whole number of at least 0, not '-3'"},
      {{"--screenshot", "shot.png", "a", "b", "c"}, "--screenshot needs FRAME:FILE, not 'shot.png'"},
      {{"--screenshot", "0:shot.png", "a", "b", "c"}, "--screenshot needs a whole number of at least 1, not '0'"},
      {{"--screenshot", "1:shot.png", "--screenshot=2:shot.png", "a", "b", "c"},
       "--screenshot names the file 'shot.png' twice"},
      {{"--audio", "alsa", "a", "b", "c"}, "--audio needs dummy, device or disk:FILE, not 'alsa'"},
      {{"--log=yes", "a", "b", "c"}, "--log takes no value"},
      {{"--refuse", "StartEvents", "a", "b", "c"},
       "--refuse: 'StartEvents' is none of HideCursor, SetCursorImage, GetRecognitionStatus, HideHelpBar"},
      {{"--gles-versions", "3", "a", "b", "c"}, "--gles-versions needs 1, 2, 1,2 or none, not '3'"},
      {{"--fps", "fast", "a", "b", "c"}, "--fps needs a whole number of at least 0, not 'fast'"},
  };
  for (const auto& row : table) {
    try {
      PlayerOptions::parse(row.arguments);
      ADD_FAILURE() << row.message << ": accepted";
    } catch (const player::UsageError& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
}

// With pacing, frames that the machine makes at once are presented one frame time apart; a late frame does not
// make the ones after it hurry. Without pacing they pass at once: a thousand frames in well under the second that
// any display's pace would hold them (a busy machine only makes the paced runs longer).
TEST(FrameDriver, PacesFramesToTheDisplaysRate) {
  using Clock = std::chrono::steady_clock;
  // The lambda calls onFrame for frames 0..frames, so there are frames+1 calls and frames
  // intervals. At 100 per second, ten intervals make 0.1 s, and the check asks for at least 0.099.
  auto present = [](int framesPerSecond, int frames) {
    player::FrameDriver::Plan plan;
    plan.framesPerSecond = framesPerSecond;
    player::FrameDriver driver(plan);
    const Clock::time_point start = Clock::now();
    for (int frame = 0; frame <= frames; ++frame) driver.onFrame(frame);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  EXPECT_GE(present(100, 10), 0.099) << "ten frames at 100 a second";
  EXPECT_LT(present(0, 1000), 0.5) << "a thousand frames without pacing";

  player::FrameDriver::Plan plan;
  plan.framesPerSecond = 100;
  player::FrameDriver driver(plan);
  driver.onFrame(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // frame 1 comes five frame times late
  const Clock::time_point late = Clock::now();
  driver.onFrame(1);
  driver.onFrame(2);
  // After the late frame, frame 2 still waits a full 10 ms frame time and does not catch up by
  // skipping its wait.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - late).count(), 0.0099) << "frame 2 one frame time after 1";
}

}  // namespace
