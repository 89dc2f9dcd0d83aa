#pragma once

// The Qvane runtime's event manager: the pointer device and the cursor. The pointer's motion and buttons
// reach the game as SDL mouse events, not through this interface.

namespace QvaneEventManager {

/// The runtime's one event manager. The runtime owns it; callers stop it and give the device back, they never
/// delete it.
class IQVEventManager {
 public:
  /// Device kind of the motion-sensing pointer in the device operations.
  static constexpr int DEVICE_POINTER = 3;

  /// The event manager, or null when the runtime cannot deliver input.
  static IQVEventManager* QV_GetInstance();

  /// Whether a device of that kind is connected.
  virtual bool IsDeviceAvailable(int kind) = 0;
  /// Takes the device of that kind for this program.
  virtual void InitDevice(int kind) = 0;
  /// Gives the device back; the last call of a program.
  virtual void UninitDevice(int kind) = 0;
  /// Starts delivering the device's events.
  virtual void StartEvents() = 0;
  /// Stops delivering them.
  virtual void StopEvents() = 0;
  /// Hides the runtime's cursor; false when refused.
  virtual bool HideCursor() = 0;
  /// Range of the runtime's pointer in pixels: x in [0, width], y in [0, height].
  virtual void SetCursorRange(int width, int height) = 0;
  /// Replaces the cursor's picture with size bytes of data; (4, 1, 16, sixteen zero bytes) is a blank
  /// one-pixel cursor. False when refused.
  virtual bool SetCursorImage(int mode, int count, int size, const void* data) = 0;

 protected:
  ~IQVEventManager() = default;
};

}  // namespace QvaneEventManager
