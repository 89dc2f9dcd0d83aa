#pragma once

#include <gr/Context.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace framework {

/// What the application and the game object ask of the platform: the default data path, screen and pointer
/// settings, sleep and sound profile. SmartTVOSInterface is this platform's implementation.
class OSInterface {
 public:
  OSInterface() = default;
  virtual ~OSInterface();

  OSInterface(const OSInterface&) = delete;
  OSInterface& operator=(const OSInterface&) = delete;

  /// Loads the effect files of a directory ahead of use, where a platform does that.
  virtual void loadShaders(const lang::String& directory, bool reload) = 0;
  /// The directory the host gave the game for its data.
  virtual lang::String getDefaultDataPath() = 0;
  /// The size of the screen, which bounds the pointer.
  virtual void setResolution(int width, int height) = 0;
  /// Turns the screen to the orientation.
  virtual void setOrientation(gr::Context::OrientationType orientation) = 0;
  /// Whether the device may dim or sleep while the game runs.
  virtual void allowSleep(bool allow) = 0;
  /// Whether the device is set to silence.
  virtual bool isSilentProfile() = 0;
  /// Resume and pause the platform's frame updates.
  virtual void startUpdate() = 0;
  virtual void stopUpdate() = 0;
  /// Whether the game fills the screen.
  virtual void setFullscreen(bool fullscreen) = 0;
  virtual bool isFullscreen() const = 0;
  /// Keeps the pointer to the game; answers whether the platform did.
  virtual bool captureMouse(bool capture) = 0;
  /// Whether the pointer is kept to the game.
  virtual bool isMouseCaptured() const = 0;
  /// Moves the pointer to (x, y) in screen pixels; answers whether it moved.
  virtual bool setMousePosition(int x, int y) = 0;
  /// Selects a named cursor shape.
  virtual void setCursor(const lang::String& name) = 0;

 private:
  /// Filled by other platforms only.
  lang::Array<lang::String> m_arguments;
};

}  // namespace framework
