// The hooks of the test game: the settings and the App of a test run.
#include <framework/GameHooks.h>
#include <framework/Log.h>
#include <framework/OSInterface.h>
#include <hgr/DefaultResourceManager.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <csignal>

#include "TestApp.h"

namespace framework {

void configure(App::Configuration& settings, OSInterface&) {
  settings.flags[0] = true;
  settings.title = "Shell test game";
  settings.applicationId = "org.example.shelltest";
  Log::printf("TEST: configure %dx%d, %d bits\n", settings.width, settings.height, settings.bitsPerPixel);
}

App* init(OSInterface* os, gr::Context* context) {
  std::string root = os->getDefaultDataPath().c_str();
  shelltest::TestGameSettings settings = shelltest::TestGameSettings::read(root + "/testgame.cfg");
  for (int signal : settings.signalsInInit) raise(signal);
  if (settings.throwInInit) lang::throwError(lang::Exception(lang::Format("The test game cannot load its tables")));
  // Without an installed manager and without a context, get() throws.
  if (hgr::DefaultResourceManager::get(nullptr)) Log::printf("TEST: a scene resource manager is installed\n");
  return new shelltest::TestApp(os, context, settings);
}

}  // namespace framework
