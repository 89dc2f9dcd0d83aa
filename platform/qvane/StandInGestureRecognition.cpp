/*
 * Implements the recogniser's operations: each records its call and answers from StandIn's
 * settings. GetInstance hands out one static object, or null.
 */
#include <QvaneStandIn.h>
#include <StandInGestureRecognition.h>

namespace qvane {

bool StandInGestureRecognition::GetRecognitionStatus(int* status) {
  StandIn::record("GetRecognitionStatus");
  // The sequence moves on before the checks, so a null pointer or a refusal still uses up a status
  // entry.
  int answer = StandIn::nextStatus();
  if (!status || answer == StandIn::FAILED_QUERY || StandIn::refuses("GetRecognitionStatus")) return false;
  *status = answer;
  return true;
}

bool StandInGestureRecognition::HideHelpBar() {
  StandIn::record("HideHelpBar");
  return !StandIn::refuses("HideHelpBar");
}

}  // namespace qvane

namespace QvaneGestureRecognition {

IQVGestureRecognition* IQVGestureRecognition::GetInstance() {
  static qvane::StandInGestureRecognition instance;
  qvane::StandIn::record("GetInstance");
  return qvane::StandIn::settings().recogniserPresent ? &instance : nullptr;
}

// Only records the call; the recogniser is static and nothing is freed.
void IQVGestureRecognition::ReleaseInstance(IQVGestureRecognition*) { qvane::StandIn::record("ReleaseInstance"); }

}  // namespace QvaneGestureRecognition
