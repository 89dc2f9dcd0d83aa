// The frame update: physics steps, interpolation, object status, rolling sounds, the scripts' update and
// the particles.

#include <GameLua.h>

void GameLua::update(float) { notBuiltYet("GameLua::update"); }
