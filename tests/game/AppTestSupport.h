#pragma once

// The game application in a test: a copy of the application test tree (appgame/, packed by the build) with a
// save directory of its own, a headless OpenGL ES 2.0 context, the recording OS interface of the game object's
// tests, and the application started through the game's two hooks as the shell starts it. Also the
// pixels of PNG files, for the screenshots and captures.

#include <GameApp.h>
#include <GameLua.h>
#include <gr/Context.h>
#include <lang/Ptr.h>
#include <support/SharedTestSupport.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "GameTestSupport.h"

namespace apptest {

/// The game object tests' recording OS interface, with a silent profile to switch.
class TestOS : public gametest::RecordingOS {
 public:
  using gametest::RecordingOS::RecordingOS;

  bool silentProfile = false;

  bool isSilentProfile() override { return silentProfile; }
};

/// A copy of the packed application test tree (the player's DATA_DIR; the game reads its "data" folder) and a
/// save directory, both removed at the end; the save-data streams use the save directory while it lives.
class AppSandbox {
 public:
  AppSandbox();
  ~AppSandbox();
  AppSandbox(const AppSandbox&) = delete;
  AppSandbox& operator=(const AppSandbox&) = delete;

  /// The player's DATA_DIR.
  std::string root() const { return m_dir.file("tree"); }
  /// A path under the tree's data folder.
  std::string data(const std::string& name) const { return root() + "/data/" + name; }
  /// A path in the save directory.
  std::string saveDirectory() const { return m_dir.file("save"); }
  std::string save(const std::string& name) const { return saveDirectory() + "/" + name; }

 private:
  testsupport::TempDir m_dir;
};

/// A new headless OpenGL ES 2.0 context of 1920 x 1080.
lang::Ptr<gr::Context> createContext();

/// Sets an environment variable for the life of the object (the player inherits it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_had;
};

/// The application on a sandbox: framework::configure, then framework::init (start), frames, and Lua run in
/// the game table. The scripts run quietly (the test game's scenario "quiet") unless a test sets another.
class AppRun {
 public:
  explicit AppRun(AppSandbox& sandbox, const char* scenario = "quiet");
  /// Destroys the application (its teardown saves "settings.lua").
  ~AppRun();
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  /// configure and init as the shell calls them; passes on what init throws.
  void start();
  /// Destroys the application now.
  void stop();
  /// One frame of dt seconds, as the main loop runs it.
  void frame(float dt = 1.f / 30.f);
  /// Runs Lua text with the game table as its environment.
  void lua(const std::string& text);
  /// The Lua expression's value as tostring gives it, evaluated in the game table.
  std::string eval(const std::string& expression);
  /// Draws what the context's 2D batch still holds.
  void flush();

  GameApp& app() { return *m_app; }
  GameLua& game() { return *m_app->getGameLua(); }

  AppSandbox& sandbox;
  TestOS os;
  lang::Ptr<gr::Context> context;

 private:
  ScopedEnv m_scenario;
  std::unique_ptr<GameApp> m_app;
};

/// The red, green and blue of the pixel at (x, y) of the current surface, origin top left.
std::array<int, 3> pixel(int x, int y);

/// An RGB picture read from a PNG file; empty when the file cannot be read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  bool empty() const { return rgb.empty(); }
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  static Picture read(const std::string& path);
};

}  // namespace apptest
