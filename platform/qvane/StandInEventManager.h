#pragma once

#include <QvaneEventManager.h>

namespace qvane {

/// The stand-in's event manager: records each call and answers as StandIn's settings say.
class StandInEventManager : public QvaneEventManager::IQVEventManager {
 public:
  bool IsDeviceAvailable(int kind) override;
  void InitDevice(int kind) override;
  void UninitDevice(int kind) override;
  void StartEvents() override;
  void StopEvents() override;
  bool HideCursor() override;
  void SetCursorRange(int width, int height) override;
  bool SetCursorImage(int mode, int count, int size, const void* data) override;
};

}  // namespace qvane
