// Themes, their background and foreground layers, and the sprites the scripts place on the layers.

#include <GameLua.h>

void GameLua::setTheme(const lang::String&) { notBuiltYet("setTheme"); }
void GameLua::drawBackground() { notBuiltYet("drawBackgroundNative"); }
void GameLua::drawLayer(float) { notBuiltYet("drawLayer"); }
void GameLua::drawForegroundNative() { notBuiltYet("drawForegroundNative"); }
void GameLua::createThemeSprite(const lang::String&, const lang::String&, float, float, float, float, float, float) {
  notBuiltYet("createThemeSprite");
}
void GameLua::modifyThemeSprite(const lang::String&, float, float, float, float, float, float) {
  notBuiltYet("modifyThemeSprite");
}
void GameLua::removeThemeSprite(const lang::String&, float) { notBuiltYet("removeThemeSprite"); }
