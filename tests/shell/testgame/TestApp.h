#pragma once

// The test application behind the shell's hooks: it stands in for the game in the shell's tests. It draws a
// known picture each frame, logs the App calls it receives ("TEST: ..." lines through the shell's log) and
// fails where the file "testgame.cfg" of the data directory tells it to.

#include <framework/App.h>

#include <string>
#include <vector>

namespace shelltest {

/// What testgame.cfg asks for, one directive per line:
///   throw init | activate | destructor    throw a lang::Exception there
///   throw update N                        throw one in the update of frame N
///   quit N                                request quit in the update of frame N
///   signal N TERM|INT ...                 raise these signals, in order, in the update of frame N
///   signal init TERM|INT ...              raise them in the start-up, as the game's init hook begins
///   save destructor                       write "last.sav" as the App goes, as a game's last save, and log
///                                         whether the save directory is still locked then
struct TestGameSettings {
  bool throwInInit = false;
  bool throwInActivate = false;
  bool throwInDestructor = false;
  bool saveInDestructor = false;
  int throwInUpdate = 0;
  int quitAt = 0;
  int signalAt = 0;
  std::vector<int> signals;
  std::vector<int> signalsInInit;

  /// Reads the settings file; a missing file gives the defaults (a well-behaved game).
  static TestGameSettings read(const std::string& path);
};

/// The colour of the whole screen in frame n (0xAARRGGBB).
unsigned testFrameColour(int frame);
/// The white rectangle drawn every frame: left, top, right, bottom in screen pixels.
constexpr int TEST_RECT[4] = {100, 200, 300, 300};

class TestApp : public framework::App {
 public:
  TestApp(framework::OSInterface* os, gr::Context* context, const TestGameSettings& settings);
  ~TestApp() noexcept(false) override;

  void update(float dt, gr::Context* context, int flags) override;
  void keyDown(KeyType key) override;
  void keyUp(KeyType key) override;
  void mouseMove(int x, int y) override;
  void motion(double dx, double dy) override;
  bool setControlsPresent(bool present) override;
  void activate(bool active) override;
  void softQuit() override;

 private:
  TestGameSettings m_settings;
  int m_frame;
  int m_lastX;
  int m_lastY;
};

}  // namespace shelltest
