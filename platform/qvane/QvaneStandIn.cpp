/*
 * Holds the state shared by StandIn's static members: one State of settings, the call record and
 * the position in the status sequence, built on first use. It also supplies the two version
 * functions of QvanePlatform.h, which record themselves like every other runtime call.
 */
#include <QvanePlatform.h>
#include <QvaneStandIn.h>

#include <algorithm>
#include <string>

namespace qvane {

namespace {

/// The runtime version the stand-in reports.
constexpr unsigned STAND_IN_VERSION = 1001;

// Names reported by isRefusable. refuses does not consult this list; it checks only the settings'
// refused set.
const char* const REFUSABLE[] = {"HideCursor", "SetCursorImage", "GetRecognitionStatus", "HideHelpBar"};

struct State {
  StandInSettings settings;
  std::vector<std::string> calls;
  size_t nextStatus = 0;
};

// A function-local static exists at the first call from any file, so no other file's static setup
// can reach it before it is built.
State& state() {
  static State s;
  return s;
}

}  // namespace

StandInSettings& StandIn::settings() { return state().settings; }

// Assigning a fresh State also empties the record and rewinds the status position to the first
// entry.
void StandIn::reset() { state() = State(); }

void StandIn::setGestureStatus(int status) {
  state().settings.statuses = {status};
  state().nextStatus = 0;
}

bool StandIn::isRefusable(const std::string& operation) {
  return std::find(std::begin(REFUSABLE), std::end(REFUSABLE), operation) != std::end(REFUSABLE);
}

const std::vector<std::string>& StandIn::calls() { return state().calls; }

void StandIn::record(const std::string& call) {
  if (state().settings.recordCalls) state().calls.push_back(call);
}

void StandIn::record(const char* call) {
  if (state().settings.recordCalls) state().calls.emplace_back(call);
}

bool StandIn::refuses(const char* operation) { return state().settings.refused.count(operation) > 0; }

// With statuses {2, 1}, queries answer 2, 1, 1, 1 and so on: the position keeps counting and min
// holds the index at the last entry. An empty list answers FAILED_QUERY.
int StandIn::nextStatus() {
  const std::vector<int>& statuses = state().settings.statuses;
  if (statuses.empty()) return FAILED_QUERY;
  size_t at = std::min(state().nextStatus, statuses.size() - 1);
  ++state().nextStatus;
  return statuses[at];
}

}  // namespace qvane

extern "C" unsigned Get_Qvane_Platform_Version() {
  qvane::StandIn::record("Get_Qvane_Platform_Version");
  return qvane::STAND_IN_VERSION;
}

extern "C" void Set_USE_QV_Pfm_VER(unsigned version) {
  qvane::StandIn::record("Set_USE_QV_Pfm_VER(" + std::to_string(version) + ")");
}
