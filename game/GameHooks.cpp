// The two hooks through which the shell starts the game: the start-up settings with the game's directory
// names, and the application object.

#include <GameApp.h>
#include <framework/GameHooks.h>
#include <framework/Log.h>
#include <lang/Throwable.h>

namespace framework {

void configure(App::Configuration& settings, OSInterface&) {
  settings.flags[0] = true;
  settings.title = "Velmora";
  settings.applicationId = "com.velmora.tvgame";
  gDataPath = "data";
  gImagePath = "images";
  gFontPath = "fonts";
  gAudioPath = "audio";
  gLocalizationPath = "localization";
  gLevelPath = "levels";
  gScriptPath = "scripts";
  gDeviceModel = "smarttv";
}

App* init(OSInterface* os, gr::Context* context) {
  try {
    return new GameApp(context, os);
  } catch (const lang::Throwable& e) {
    // The shell ends the run with 1 without showing why; the reason goes to the log here.
    Log::printf("ERROR: The game could not start: %s\n", e.getMessage().format().c_str());
    throw;
  }
}

}  // namespace framework
