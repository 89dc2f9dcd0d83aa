// The copy of the engine's Lua build that counts the work of library calls, as the game's (see LuaCopy.h).
#define LUA_COPY counted
#include "LuaCopySources.h"
