#pragma once

// The two hooks through which the shell reaches the game. The shell declares and calls them; the game
// implements them (a test application does so in the shell's tests).

#include <framework/App.h>

namespace gr {
class Context;
}

namespace framework {

class OSInterface;

/// Fills the start-up settings (title, application identifier, the game's own settings). Called once, after
/// the video mode and the OpenGL ES version are set and before the graphics context exists.
void configure(App::Configuration& settings, OSInterface& os);

/// Creates the application object, which becomes the current App. Called once with the OS interface and the
/// graphics context; an exception ends the start-up.
App* init(OSInterface* os, gr::Context* context);

}  // namespace framework
