#pragma once

// The library's entry: Game_Main, exported under its plain name, runs the whole game on the host's thread and
// returns when it ends: 0 after a normal quit, 1 after any failure.

#include <memory>

namespace QvaneEventManager {
class IQVEventManager;
}
namespace QvaneGestureRecognition {
class IQVGestureRecognition;
}

extern "C" {
/// The entry the TV's game player calls with the data directory (the packaged game) and a writable save
/// directory, as NUL-terminated paths. Runs Game_Main2, logs "Game_Main2() -> <result>" and returns its
/// result; an exception of any type gives 1, after "ERROR: Start-up failed: <its text>" and "-> exception".
int Game_Main(char* dataDirectory, char* saveDirectory);
}

namespace framework {

class App;

/// Takes the save directory for this game (SaveDirectoryLock), brings up the TV runtime, SDL video, the OS
/// interface, the video mode, the OpenGL ES version, the game's settings, the save directory, the graphics
/// context and the App, runs the main loop and tears everything down again in reverse order, the save
/// directory last. Returns 0 after a quit; 1 when the video mode fails, the loop ends with an exception or a
/// step of the teardown failed (App::reportTeardownFailure); start-up failures, a save directory in use by
/// another game among them, pass on as exceptions after the teardown of what was built.
int Game_Main2(char* dataDirectory, char* saveDirectory);

/// Release function of the event manager's owner: logs "uninit_qvane()", stops the events and gives the
/// pointer device back.
void uninit_qvane(QvaneEventManager::IQVEventManager* eventManager);
/// Release function of the recogniser's owner (also for a missing recogniser): gives it back to the runtime.
void release_gesture_recognition(QvaneGestureRecognition::IQVGestureRecognition* recogniser);
/// Release function of the App's owner: logs "App::deleteApp()" and deletes the current App. An exception of
/// the App's destructor is logged and goes no further than a reported teardown failure.
void delete_app(App* app);

}  // namespace framework
