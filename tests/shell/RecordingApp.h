#pragma once

// An App that writes down every call the shell makes of it, in order, as short texts such as "keyDown KEY_BACK"
// or "mouseMove 960 540".

#include <framework/App.h>

#include <string>
#include <vector>

namespace shelltest {

class RecordingApp : public framework::App {
 public:
  explicit RecordingApp(framework::OSInterface* os) : App(os) {}

  std::vector<std::string> calls;
  /// The answer of setControlsPresent.
  bool acceptControls = true;
  /// Whether zero motions and unchanged pointer positions are written down too.
  bool recordIdlePointer = false;
  /// Updates so far.
  int updates = 0;
  /// The dt of the last update.
  float lastDt = -1;

  void update(float dt, gr::Context*, int flags) override {
    ++updates;
    lastDt = dt;
    calls.push_back("update " + std::to_string(flags));
  }
  void keyDown(KeyType key) override { calls.push_back(std::string("keyDown ") + toString(key)); }
  void keyUp(KeyType key) override { calls.push_back(std::string("keyUp ") + toString(key)); }
  void mouseMove(int x, int y) override {
    if (!recordIdlePointer && x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    calls.push_back("mouseMove " + std::to_string(x) + " " + std::to_string(y));
  }
  void motion(double dx, double dy) override {
    if (!recordIdlePointer && dx == 0 && dy == 0) return;
    char text[64];
    snprintf(text, sizeof text, "motion %g %g", dx, dy);
    calls.push_back(text);
  }
  bool setControlsPresent(bool present) override {
    calls.push_back(std::string("setControlsPresent ") + (present ? "true" : "false"));
    return acceptControls;
  }
  void softQuit() override { calls.push_back("softQuit"); }

  /// The calls so far, forgotten.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

 private:
  int m_x = 0;
  int m_y = 0;
};

}  // namespace shelltest
