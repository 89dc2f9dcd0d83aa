/*
 * Implements the default behaviour of the App base: input events that do nothing, a touch list
 * kept by id, a held flag per key, and the quit request. Construction and destruction register the
 * App in the process-wide GlobalStorage slot that get and initialized read. deleteApp clears that
 * slot and the save directory even when the destructor throws. Key operations check the range
 * first, so indices into KEY_NAMES and m_keyDown stay within 0..90.
 */
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <io/AppDataRoot.h>
#include <lang/GlobalStorage.h>

namespace framework {

namespace {

// clang-format off
const char* const KEY_NAMES[App::KEY_COUNT] = {
    "NONE", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z",
    "PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN", "SHIFT", "CONTROL", "TAB", "SPACE",
    "BACKSPACE", "PAUSE", "ESCAPE",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LEFT", "RIGHT", "UP", "DOWN", "LBUTTON", "MBUTTON", "RBUTTON",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "MULTIPLY", "ADD", "SUBTRACT", "DIVIDE", "LEFTSOFT", "RIGHTSOFT", "MIDDLE", "ASTERISK", "HASH", "CLEAR", "EDIT",
    "SEND", "VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK", "KEY_MENU", "KEY_ALT", "DASH",
    "KEY_ZOOM"};
// clang-format on

bool validKey(App::KeyType key) { return int(key) >= 0 && int(key) < App::KEY_COUNT; }

/// The teardown failures reported so far (host thread only).
unsigned g_teardownFailures = 0;

// Linear search for the first matching id, or -1; with two touches of one id, only the first is
// ever moved or removed.
int findTouch(const lang::Array<TouchEvent>& touches, int id) {
  for (int i = 0; i < touches.size(); ++i)
    if (touches[i].id == id) return i;
  return -1;
}

}  // namespace

App::App(OSInterface* os) : m_os(os), m_quitRequested(false), m_exitCode(0) {
  // m_keyDown has no initializer, so each flag is cleared here.
  for (bool& held : m_keyDown) held = false;
  lang::GlobalStorage::sm_instance.app = this;
}

App::~App() noexcept(false) {
  // Clears the slot only while this App is current, so destroying a replaced App leaves the newer
  // one registered.
  if (lang::GlobalStorage::sm_instance.app == this) lang::GlobalStorage::sm_instance.app = nullptr;
}

void App::keyDown(KeyType) {}

void App::keyUp(KeyType) {}

void App::orientationChanged() {}

void App::resolutionChanged() {}

void App::mouseMove(int, int) {}

void App::motion(double, double) {}

bool App::setControlsPresent(bool) { return true; }

void App::mouseWheel(int) {}

void App::touchBegan(const TouchEvent& touch) { m_touches.add(touch); }

void App::touchMoved(const TouchEvent& touch) {
  int at = findTouch(m_touches, touch.id);
  if (at >= 0) m_touches[at] = touch;
}

void App::touchEnded(const TouchEvent& touch) {
  int at = findTouch(m_touches, touch.id);
  if (at >= 0) m_touches.remove(at);
}

void App::touchCancel() { m_touches.clear(); }

void App::activate(bool) {
  // Goes through setKeyDown, so held keys are released without keyUp calls.
  for (int k = 0; k < KEY_COUNT; ++k) setKeyDown(KeyType(k), false);
  m_touches.clear();
}

void App::loadFromUrl(const lang::String&) {}

bool App::activateAudio(bool) { return true; }

void App::softQuit() {}

App* App::get() { return lang::GlobalStorage::sm_instance.app; }

bool App::initialized() { return get() != nullptr; }

void App::deleteApp() {
  // Whatever the App's destructor does, no App is current afterwards and the save directory is reset.
  struct Reset {
    ~Reset() {
      lang::GlobalStorage::sm_instance.app = nullptr;
      io::AppDataRoot::reset();
    }
  } reset;
  // With no current App, get gives null and the delete does nothing, yet the slot and save
  // directory are still reset.
  delete get();
}

void App::reportTeardownFailure() { ++g_teardownFailures; }

unsigned App::teardownFailures() { return g_teardownFailures; }

const char* App::toString(KeyType key) { return validKey(key) ? KEY_NAMES[key] : ""; }

void App::quit(int code) {
  m_exitCode = code;
  m_quitRequested = true;
}

void App::setKeyDown(KeyType key, bool held) {
  if (validKey(key)) m_keyDown[key] = held;
}

bool App::isKeyDown(KeyType key) const { return validKey(key) && m_keyDown[key]; }

void App::setDataPath(const lang::String& directory) { m_dataPath = io::PathName(directory); }

lang::String App::path(const lang::String& name) const {
  io::PathName root(m_os->getDefaultDataPath(), lang::String(m_dataPath.fullPath()));
  io::PathName file(name);
  return io::PathName(lang::String(root.fullPath()), lang::String(file.fullPath())).fullPath();
}

}  // namespace framework
