// UI boxes (nine-part frames) and compo objects drawn from script tables, in screen pixels.

#include <GameLua.h>

int GameLua::drawBox(lua::LuaState*) { notBuiltYet("drawBoxNative"); }
int GameLua::drawCompoObjectLua(lua::LuaState*) { notBuiltYet("drawCompoObjectLua"); }
