// The render-state stack, the camera, the background colour, the 2D primitives, the zoom functions and the
// screen-capture request.

#include <GameLua.h>

void GameLua::pushRenderState() { notBuiltYet("pushRenderState"); }
void GameLua::popRenderState() { notBuiltYet("popRenderState"); }
int GameLua::setRenderState(lua::LuaState*) { notBuiltYet("setRenderState"); }
void GameLua::setAlpha(float) { notBuiltYet("setAlpha"); }
void GameLua::setSaturation(float) { notBuiltYet("setSaturation"); }
void GameLua::setBGColor(float, float, float) { notBuiltYet("setBGColor"); }
int GameLua::getBGColor() const { notBuiltYet("GameLua::getBGColor"); }
void GameLua::setTopLeft(float, float) { notBuiltYet("setTopLeft"); }
void GameLua::setWorldScale(float) { notBuiltYet("setWorldScale"); }
void GameLua::drawRect(float, float, float, float, float, float, float, float, bool) { notBuiltYet("drawRect"); }
void GameLua::drawRectLines(float, float, float, float, float, float, float, float, float) {
  notBuiltYet("drawRectLines");
}
void GameLua::drawLine2D(float, float, float, float, float, float, float, float, float) { notBuiltYet("drawLine2D"); }
void GameLua::drawTexturedRect(const lang::String&, float, float, float, float, bool) {
  notBuiltYet("drawTexturedRect");
}
void GameLua::toggleZoom(float, float) { notBuiltYet("toggleZoom"); }
bool GameLua::isZoomedIn(float, float) { notBuiltYet("isZoomedIn"); }
void GameLua::setZoom(float, float, float) { notBuiltYet("setZoom"); }
void GameLua::captureScreen(const lang::String&) { notBuiltYet("captureScreen"); }
