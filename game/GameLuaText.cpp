// UI text: text items drawn from script tables, the visibility test and the word wrap.

#include <GameLua.h>

int GameLua::drawUIText(lua::LuaState*) { notBuiltYet("drawUITextNative"); }
void GameLua::clipText(const lang::String&, const lang::String&, float) { notBuiltYet("clipText"); }
bool GameLua::isStringOnScreen(const lang::String&, float, float, float, float, game::Anchor) const {
  notBuiltYet("GameLua::isStringOnScreen");
}
