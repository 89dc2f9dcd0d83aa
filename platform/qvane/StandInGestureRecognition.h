#pragma once

#include <QvaneGestureRecognition.h>

namespace qvane {

/// The stand-in's gesture recogniser: records each call and reports the statuses of StandIn's settings.
class StandInGestureRecognition : public QvaneGestureRecognition::IQVGestureRecognition {
 public:
  bool GetRecognitionStatus(int* status) override;
  bool HideHelpBar() override;
};

}  // namespace qvane
