// The operating-system interface of the game benchmarks: a data path and nothing else (no shaders to load, no
// window, no pointer to capture).
#pragma once

#include <framework/OSInterface.h>

#include <string>

namespace benchsupport {

class BenchOS : public framework::OSInterface {
 public:
  /// dataPath: the folder answered as the default data path.
  explicit BenchOS(std::string dataPath);

  /// Does nothing: the context finds its shaders itself.
  void loadShaders(const lang::String&, bool) override;
  /// The folder given at construction.
  lang::String getDefaultDataPath() override;
  /// Does nothing.
  void setResolution(int, int) override;
  /// Does nothing.
  void setOrientation(gr::Context::OrientationType) override;
  /// Does nothing.
  void allowSleep(bool) override;
  /// False: the sound is on.
  bool isSilentProfile() override;
  /// Does nothing.
  void startUpdate() override;
  /// Does nothing.
  void stopUpdate() override;
  /// Does nothing.
  void setFullscreen(bool) override;
  /// True: the TV's screen is the whole display.
  bool isFullscreen() const override;
  /// False: there is no pointer to capture.
  bool captureMouse(bool) override;
  /// False.
  bool isMouseCaptured() const override;
  /// False: the pointer cannot be placed.
  bool setMousePosition(int, int) override;
  /// Does nothing.
  void setCursor(const lang::String&) override;

 private:
  std::string m_dataPath;
};

}  // namespace benchsupport
