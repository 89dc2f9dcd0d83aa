#pragma once

// The game object in a test: a data tree and a save directory of its own (a copy of the tree the build packs
// from tests/game/data under the test keys), an OS interface that records what the game asks of it, an
// application, an interpreter with the asset binding "res" over a null graphics context, and the game object.

#include <GameLua.h>
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <framework/SaveDirectoryLock.h>
#include <game/LuaResources.h>
#include <graphics/NullContext.h>
#include <io/AppDataRoot.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <support/SharedTestSupport.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

/// The key files of the packed test tree, as their hex text.
std::string testKeyHex(const char* setting);

/// Runs a shell command; its exit status and what it wrote to standard output and standard error.
struct CommandResult {
  int status;
  std::string output;
};
CommandResult run(const std::string& command);

/// Whether a log line logged since the last shelltest::LogCapture::clear holds the text.
bool logHas(const std::string& part);

/// The text of a file.
std::string readText(const std::string& path);
/// Writes the text to a file, replacing it.
void writeText(const std::string& path, const std::string& text);

/// An OS interface that records each call as a line ("allowSleep 0", "setResolution 640 480") and answers
/// from its fields.
class RecordingOS : public framework::OSInterface {
 public:
  explicit RecordingOS(std::string dataPath) : m_dataPath(std::move(dataPath)) {}

  std::vector<std::string> calls;
  bool mouseCaptured = false;
  bool fullscreen = true;
  bool mouseMoves = true;

  void loadShaders(const lang::String&, bool) override {}
  lang::String getDefaultDataPath() override { return m_dataPath.c_str(); }
  void setResolution(int width, int height) override {
    calls.push_back("setResolution " + std::to_string(width) + " " + std::to_string(height));
  }
  void setOrientation(gr::Context::OrientationType) override {}
  void allowSleep(bool allow) override { calls.push_back(std::string("allowSleep ") + (allow ? "1" : "0")); }
  bool isSilentProfile() override { return false; }
  void startUpdate() override { calls.push_back("startUpdate"); }
  void stopUpdate() override { calls.push_back("stopUpdate"); }
  void setFullscreen(bool on) override { calls.push_back(std::string("setFullscreen ") + (on ? "1" : "0")); }
  bool isFullscreen() const override { return fullscreen; }
  bool captureMouse(bool capture) override {
    calls.push_back(std::string("captureMouse ") + (capture ? "1" : "0"));
    mouseCaptured = capture;
    return true;
  }
  bool isMouseCaptured() const override { return mouseCaptured; }
  bool setMousePosition(int x, int y) override {
    calls.push_back("setMousePosition " + std::to_string(x) + " " + std::to_string(y));
    return mouseMoves;
  }
  void setCursor(const lang::String&) override {}

 private:
  std::string m_dataPath;
};

/// An application that only records its audio switches.
class TestApp : public framework::App {
 public:
  explicit TestApp(framework::OSInterface* os) : framework::App(os) { setDataPath("data"); }
  void update(float, gr::Context*, int) override {}
  bool activateAudio(bool on) override {
    audioSwitches.push_back(on);
    return true;
  }
  std::vector<bool> audioSwitches;
};

/// A data tree (root/data, a copy of the packed test tree) and a save directory (root/save), both removed
/// at the end; while it lives, the save directory is locked and the save-data root, as the shell sets it for a
/// game.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  /// The player's DATA_DIR (the parent of "data").
  std::string root() const { return m_dir.file("tree"); }
  /// A path under the data folder.
  std::string data(const std::string& name) const { return root() + "/data/" + name; }
  /// A path in the save directory.
  std::string save(const std::string& name) const { return m_dir.file("save") + "/" + name; }
  /// Packs Lua text into the data folder with tools/datapack under the tree's asset key (or another key).
  void pack(const std::string& name, const std::string& text, const std::string& keyHex = "");
  /// A save file's bytes: the text encrypted with the tree's user key (openssl enc, independent of the game).
  std::vector<unsigned char> sealWithOpenssl(const std::string& text);
  /// The text of a save file decrypted with the tree's user key by openssl enc -d; empty when it fails.
  std::string openWithOpenssl(const std::string& name);

 private:
  testsupport::TempDir m_dir;
  std::unique_ptr<framework::SaveDirectoryLock> m_lock;
};

/// The game object over a fresh interpreter and asset binding, on the sandbox's tree.
class Harness {
 public:
  explicit Harness(Sandbox& sandbox);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  /// Destroys the game object now (its teardown runs); the rest stays.
  void destroyGame() { game = nullptr; }
  /// Runs Lua text with the game table as environment.
  void runLua(const std::string& text);
  /// Runs Lua text with the game table as environment and returns the string it assigns to `result`.
  std::string evalLua(const std::string& expression);

  RecordingOS os;
  graphicstest::NullContext context;
  lang::Ptr<lua::LuaState> state;
  TestApp app;
  lang::Ptr<game::LuaResources> res;
  lang::Ptr<GameLua> game;
};

}  // namespace gametest
