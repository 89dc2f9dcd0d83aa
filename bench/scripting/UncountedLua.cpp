// The copy of the engine's Lua build without the counting of library work (see LuaCopy.h).
#define LUA_COPY uncounted
#define LUAW_UNCOUNTED
#include "LuaCopySources.h"
