// The server time request: the time service's answer and the local time, handed to the scripts.

#include <GameLua.h>

void GameLua::currentTimeOnServerProc(lang::String) { notBuiltYet("GameLua::currentTimeOnServerProc"); }
