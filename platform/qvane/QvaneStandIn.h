#pragma once

// Control of the Qvane runtime stand-in, for the game player and tests; the game library calls none of it.
// The stand-in answers as a present, healthy device unless told otherwise, and records every runtime call
// in order so that a test can compare a run's calls with what the shell must make.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qvane {

/// How the stand-in answers. The defaults are a present, healthy device whose pointer is in use.
struct StandInSettings {
  /// QV_GetInstance answers the event manager; false: null, input cannot start.
  bool runtimePresent = true;
  /// IsDeviceAvailable answers true for the pointer.
  bool pointerPresent = true;
  /// GetInstance answers the gesture recogniser; false: null.
  bool recogniserPresent = true;
  /// Answers of successive GetRecognitionStatus calls: the first answers the query at start-up, each
  /// later one a main-loop pass; the last entry repeats. A status outside 0..4 is passed on as it is;
  /// FAILED_QUERY makes that query fail.
  std::vector<int> statuses = {2};
  /// Operations that answer false: any of HideCursor, SetCursorImage, GetRecognitionStatus, HideHelpBar.
  std::set<std::string, std::less<>> refused;
  /// Whether the calls are recorded (StandIn::calls). The record grows with every main-loop pass, so a long
  /// session that nobody reads it for runs with this false.
  bool recordCalls = true;
};

class StandIn {
 public:
  /// An entry of StandInSettings::statuses that makes its query fail.
  static constexpr int FAILED_QUERY = -1;

  /// The settings in force; change them before the game starts (or between passes).
  static StandInSettings& settings();
  /// Back to the defaults: default settings, no recorded calls, statuses answered from the first.
  static void reset();
  /// From the next query on, the recogniser reports this status (the input script's status changes).
  static void setGestureStatus(int status);
  /// Whether the operation of that name can be refused through StandInSettings::refused.
  static bool isRefusable(const std::string& operation);

  /// The calls made so far, oldest first: the operation's name with its arguments, such as
  /// "SetCursorRange(1919,1079)", "SetCursorImage(4,1,16,blank)" or "Set_USE_QV_Pfm_VER(1001)".
  static const std::vector<std::string>& calls();
  /// Appends a call to the record while StandInSettings::recordCalls is set (the stand-in's own objects call
  /// this).
  static void record(const std::string& call);
  /// The same for a call without arguments (the main loop's calls every pass); makes no string while calls
  /// are not recorded.
  static void record(const char* call);
  /// Whether the operation is refused by the settings.
  static bool refuses(const char* operation);
  /// The status answer of the next GetRecognitionStatus query, moving on in the sequence.
  static int nextStatus();
};

}  // namespace qvane
