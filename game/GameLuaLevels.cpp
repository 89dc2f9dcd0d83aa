// Levels: loading a packaged level, saving the level state, removing one physics object.

#include <GameLua.h>

void GameLua::loadLevel(const lang::String&) { notBuiltYet("loadLevel"); }
void GameLua::saveLevel(const lang::String&) { notBuiltYet("saveLevel"); }
void GameLua::removeObject(const lang::String&) { notBuiltYet("removeObject"); }
