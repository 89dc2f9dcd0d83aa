/*
 * Reads testgame.cfg into settings that the hooks pass to this App, which then logs each call it
 * receives as a "TEST:" line and draws a known frame. update() counts frames from 1 and compares
 * the counter with the settings' frame numbers to throw, quit or raise signals, so a setting of 0
 * never fires. The constructor writes testapp.sav only when a save root is set. The destructor can
 * write last.sav, probe the directory lock and throw.
 */
#include "TestApp.h"

#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <framework/Log.h>
#include <framework/OSInterface.h>
#include <framework/SaveDirectoryLock.h>
#include <gr/Context.h>
#include <io/AppDataOutputStream.h>
#include <io/AppDataRoot.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

using framework::Log;

namespace shelltest {

// Each line is split into a verb and a word, and lines matching no directive are ignored. A
// missing file fails the first getline, so the defaults are returned.
TestGameSettings TestGameSettings::read(const std::string& path) {
  TestGameSettings settings;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string verb, what;
    int frame = 0;
    words >> verb >> what;
    if (verb == "throw" && what == "init") settings.throwInInit = true;
    if (verb == "throw" && what == "activate") settings.throwInActivate = true;
    if (verb == "throw" && what == "destructor") settings.throwInDestructor = true;
    if (verb == "save" && what == "destructor") settings.saveInDestructor = true;
    // "throw update" with no number leaves throwInUpdate at 0, which never fires.
    if (verb == "throw" && what == "update" && (words >> frame)) settings.throwInUpdate = frame;
    if (verb == "quit") settings.quitAt = atoi(what.c_str());
    if (verb == "signal") {
      std::vector<int>& signals = what == "init" ? settings.signalsInInit : settings.signals;
      // Later "signal N" lines overwrite signalAt but append to the same list. Any name other than
      // INT is taken as SIGTERM.
      if (what != "init") settings.signalAt = atoi(what.c_str());
      for (std::string name; words >> name;) signals.push_back(name == "INT" ? SIGINT : SIGTERM);
    }
  }
  return settings;
}

// Red cycles by 40 per frame, wrapping at 256. For example, frame 3 gives 120 = 0x78, so the
// colour is 0xff788020, and frame 7 gives 280 & 0xff = 0x18.
unsigned testFrameColour(int frame) { return 0xff000000u | unsigned(frame * 40 & 0xff) << 16 | 0x8020u; }

TestApp::TestApp(framework::OSInterface* os, gr::Context*, const TestGameSettings& settings)
    : App(os), m_settings(settings), m_frame(0), m_lastX(-1), m_lastY(-1) {
  Log::printf("TEST: App created; data path %s; default data path %s\n", path("").c_str(),
              os->getDefaultDataPath().c_str());
  GLint red = 0, green = 0, blue = 0, alpha = 0;
  glGetIntegerv(GL_RED_BITS, &red);
  glGetIntegerv(GL_GREEN_BITS, &green);
  glGetIntegerv(GL_BLUE_BITS, &blue);
  glGetIntegerv(GL_ALPHA_BITS, &alpha);
  Log::printf("TEST: %s screen, bits red %d green %d blue %d alpha %d\n",
              SDL_GLES_IsWindowSurface() ? "window" : "headless", red, green, blue, alpha);
  if (io::AppDataRoot::current().path().isEmpty()) return;  // no save directory: nothing to leave behind
  io::AppDataOutputStream save("testapp.sav");
  const char text[] = "saved by the test game\n";
  save.write(text, int(strlen(text)));
}

TestApp::~TestApp() noexcept(false) {
  Log::printf("TEST: ~TestApp\n");
  if (m_settings.saveInDestructor) {
    io::AppDataOutputStream save("last.sav");
    save.write("last", 4);
    // A lock of its own cannot be taken while this game holds the directory.
    bool locked = false;
    try {
      // The probe throws IOException while the directory is held. Only that message counts as
      // locked, and other exceptions leave the destructor.
      framework::SaveDirectoryLock probe(io::AppDataRoot::current().path());
    } catch (const io::IOException& e) {
      locked = strstr(e.getMessage().format().c_str(), "is in use by another game") != nullptr;
    }
    Log::printf("TEST: the last save is written; the save directory is %s\n", locked ? "locked" : "free");
  }
  // noexcept(false) lets this exception leave the destructor.
  if (m_settings.throwInDestructor) lang::throwError(lang::Exception(lang::Format("The test game failed to save")));
}

void TestApp::update(float dt, gr::Context* context, int flags) {
  ++m_frame;
  Log::printf("TEST: frame %d dt %s flags %d\n", m_frame, dt >= 0.f && dt <= 0.1f ? "in range" : "OUT OF RANGE", flags);
  // The order is throw, then quit, then signals, so a frame set for both throw and quit throws and
  // never reaches quit.
  if (m_frame == m_settings.throwInUpdate)
    lang::throwError(lang::Exception(lang::Format("Script error in frame {0}", m_frame)));
  if (m_frame == m_settings.quitAt) quit(0);
  if (m_frame == m_settings.signalAt)
    for (int signal : m_settings.signals) raise(signal);
  {
    gr::Context::RenderScene scene(context);
    context->clear(testFrameColour(m_frame), true, true, true);
    gr::Rect whole = context->getRenderState2D().clipRect;
    // The clip is narrowed to TEST_RECT so that only the colour buffer there turns white. It is
    // then restored so the full-screen clip holds for later frames.
    context->getRenderState2D().clipRect = gr::Rect(TEST_RECT[0], TEST_RECT[1], TEST_RECT[2], TEST_RECT[3]);
    context->clear(0xffffffffu, true, false, false);
    context->getRenderState2D().clipRect = whole;
  }
  // present runs after the scene's scope has ended.
  context->present();
}

void TestApp::keyDown(KeyType key) { Log::printf("TEST: keyDown %s\n", toString(key)); }

void TestApp::keyUp(KeyType key) { Log::printf("TEST: keyUp %s\n", toString(key)); }

void TestApp::mouseMove(int x, int y) {
  // A repeated position is not logged. The -1 start means the first real position always logs.
  if (x == m_lastX && y == m_lastY) return;
  m_lastX = x;
  m_lastY = y;
  Log::printf("TEST: mouseMove %d %d\n", x, y);
}

void TestApp::motion(double dx, double dy) {
  if (dx != 0 || dy != 0) Log::printf("TEST: motion %g %g\n", dx, dy);
}

bool TestApp::setControlsPresent(bool present) {
  Log::printf("TEST: setControlsPresent %d\n", int(present));
  return true;
}

void TestApp::activate(bool active) {
  // The base class is updated before the log line and before any throw.
  App::activate(active);
  Log::printf("TEST: activate %d\n", int(active));
  if (m_settings.throwInActivate) lang::throwError(lang::Exception(lang::Format("The test game cannot resume")));
}

void TestApp::softQuit() { Log::printf("TEST: softQuit\n"); }

}  // namespace shelltest
