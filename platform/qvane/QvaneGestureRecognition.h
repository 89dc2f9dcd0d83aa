#pragma once

// The Qvane runtime's gesture recogniser: whether the motion-sensing pointer is in use, and the help bar it
// shows over the picture.

namespace QvaneGestureRecognition {

/// States reported by GetRecognitionStatus.
enum RecognitionStatus {
  /// Motion control is switched off.
  RECOG_GESTURE_STOP = 0,
  /// The pointer lies idle: the game hides its pointer controls.
  RECOG_GESTURE_IDLE = 1,
  /// The pointer is in use (this and the next two).
  RECOG_GESTURE_MONITOR = 2,
  RECOG_GESTURE_MONITOR_MOVING = 3,
  RECOG_GESTURE_ANALYSING = 4
};

/// The runtime's gesture recogniser, handed out with GetInstance and given back with ReleaseInstance.
class IQVGestureRecognition {
 public:
  /// The recogniser, or null when the device has none.
  static IQVGestureRecognition* GetInstance();
  /// Gives a recogniser back; null is accepted and does nothing.
  static void ReleaseInstance(IQVGestureRecognition* recogniser);

  /// Stores the current RecognitionStatus in *status; false (status untouched) when the query fails.
  virtual bool GetRecognitionStatus(int* status) = 0;
  /// Hides the help bar; false when refused.
  virtual bool HideHelpBar() = 0;

 protected:
  ~IQVGestureRecognition() = default;
};

}  // namespace QvaneGestureRecognition
