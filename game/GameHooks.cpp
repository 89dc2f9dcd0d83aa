// The two hooks through which the shell starts the game: the start-up settings with the game's directory
// names, and the application object.

#include <GameApp.h>
#include <framework/GameHooks.h>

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
  // What stops the start passes on: the shell logs its reason ("Start-up failed: ...") and ends the run.
  return new GameApp(context, os);
}

}  // namespace framework
