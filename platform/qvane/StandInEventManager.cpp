/*
 * Implements the event manager's operations. Each one appends an entry to StandIn's record, with
 * its device kind or arguments written into the entry, then answers from StandIn's settings.
 * QV_GetInstance hands out one static object, and records its call even when the settings make it
 * answer null.
 */
#include <QvaneStandIn.h>
#include <StandInEventManager.h>

#include <string>

namespace qvane {

namespace {

// For example, withKind("InitDevice", 3) gives "InitDevice(3)".
std::string withKind(const char* operation, int kind) {
  return std::string(operation) + "(" + std::to_string(kind) + ")";
}

/// Longest cursor picture the stand-in looks at; a larger size is refused as a bad argument.
constexpr int MAX_CURSOR_BYTES = 64 * 64 * 4;

}  // namespace

bool StandInEventManager::IsDeviceAvailable(int kind) {
  StandIn::record(withKind("IsDeviceAvailable", kind));
  return kind == DEVICE_POINTER && StandIn::settings().pointerPresent;
}

void StandInEventManager::InitDevice(int kind) { StandIn::record(withKind("InitDevice", kind)); }

void StandInEventManager::UninitDevice(int kind) { StandIn::record(withKind("UninitDevice", kind)); }

void StandInEventManager::StartEvents() { StandIn::record("StartEvents"); }

void StandInEventManager::StopEvents() { StandIn::record("StopEvents"); }

bool StandInEventManager::HideCursor() {
  StandIn::record("HideCursor");
  return !StandIn::refuses("HideCursor");
}

void StandInEventManager::SetCursorRange(int width, int height) {
  StandIn::record("SetCursorRange(" + std::to_string(width) + "," + std::to_string(height) + ")");
}

bool StandInEventManager::SetCursorImage(int mode, int count, int size, const void* data) {
  // Null data, a size of 0 or less, or one over 16384 bytes is invalid. Such a call is recorded as
  // "invalid" and answers false without reading data.
  bool valid = data && size > 0 && size <= MAX_CURSOR_BYTES;
  bool blank = valid;
  // The loop stops at the first nonzero byte, so sixteen zero bytes record as "blank" and any
  // nonzero byte as "image".
  for (int i = 0; blank && i < size; ++i) blank = static_cast<const unsigned char*>(data)[i] == 0;
  StandIn::record("SetCursorImage(" + std::to_string(mode) + "," + std::to_string(count) + "," + std::to_string(size) +
                  "," +
                  (!valid  ? "invalid"
                   : blank ? "blank"
                           : "image") +
                  ")");
  // An invalid picture fails even when the operation is not refused; a valid one fails only when
  // the settings refuse it.
  return valid && !StandIn::refuses("SetCursorImage");
}

}  // namespace qvane

namespace QvaneEventManager {

IQVEventManager* IQVEventManager::QV_GetInstance() {
  // The object is built on the first call and lives until the program ends; the settings only
  // choose whether it is handed out.
  static qvane::StandInEventManager instance;
  qvane::StandIn::record("QV_GetInstance");
  return qvane::StandIn::settings().runtimePresent ? &instance : nullptr;
}

}  // namespace QvaneEventManager
