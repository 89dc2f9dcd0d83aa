/*
 * Implements BenchOS with no effects: every setter and request does nothing, queries answer fixed
 * values, and only the data path kept at construction comes back.
 */
#include "support/game/BenchOS.h"

namespace benchsupport {

BenchOS::BenchOS(std::string dataPath) : m_dataPath(std::move(dataPath)) {}
void BenchOS::loadShaders(const lang::String&, bool) {}
lang::String BenchOS::getDefaultDataPath() { return m_dataPath.c_str(); }
void BenchOS::setResolution(int, int) {}
void BenchOS::setOrientation(gr::Context::OrientationType) {}
void BenchOS::allowSleep(bool) {}
bool BenchOS::isSilentProfile() { return false; }
void BenchOS::startUpdate() {}
void BenchOS::stopUpdate() {}
void BenchOS::setFullscreen(bool) {}
// Answers true whatever setFullscreen was given, since setFullscreen ignores its argument.
bool BenchOS::isFullscreen() const { return true; }
bool BenchOS::captureMouse(bool) { return false; }
bool BenchOS::isMouseCaptured() const { return false; }
bool BenchOS::setMousePosition(int, int) { return false; }
void BenchOS::setCursor(const lang::String&) {}

}  // namespace benchsupport
