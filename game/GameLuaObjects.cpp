// Physics objects: their records, bodies and Lua tables, and the script functions that query or change one.

#include <GameLua.h>

void GameLua::createBoxLua(const lang::String&, const lang::String&, float, float, float, float, float, float, float,
                           bool, bool, float) {
  notBuiltYet("createBox");
}

void GameLua::createCircleLua(const lang::String&, const lang::String&, float, float, float, float, float, float, bool,
                              float) {
  notBuiltYet("createCircle");
}

void GameLua::createPolygonLua(const lang::String&, const lang::String&, float, float, float, float, float, float,
                               float, bool, bool, float) {
  notBuiltYet("createPolygon");
}

b2Body* GameLua::createBox(RenderObjectData*, const lang::String&, float, float, float, float, float, float, float) {
  notBuiltYet("GameLua::createBox");
}

b2Body* GameLua::createCircle(RenderObjectData*, const lang::String&, float, float, float, float, float, float) {
  notBuiltYet("GameLua::createCircle");
}

b2Body* GameLua::createPolygon(RenderObjectData*, const lang::String&, float, float, float, float, float, float,
                               float) {
  notBuiltYet("GameLua::createPolygon");
}

b2Body* GameLua::getBody(const lang::String&) { notBuiltYet("GameLua::getBody"); }
lang::String GameLua::getBodyName(b2Body*) { notBuiltYet("GameLua::getBodyName"); }
void GameLua::applyImpulse(const lang::String&, float, float, float, float) { notBuiltYet("applyImpulse"); }
void GameLua::applyForce(const lang::String&, float, float, float, float) { notBuiltYet("applyForce"); }
void GameLua::setPosition(const lang::String&, float, float) { notBuiltYet("setPosition"); }
void GameLua::setRotation(const lang::String&, float) { notBuiltYet("setRotation"); }
void GameLua::setVelocity(const lang::String&, float, float) { notBuiltYet("setVelocity"); }
void GameLua::setAngularVelocity(const lang::String&, float) { notBuiltYet("setAngularVelocity"); }
int GameLua::setupCompoObject(lua::LuaState*) { notBuiltYet("setupCompoObject"); }
void GameLua::setSprite(const lang::String&, const lang::String&) { notBuiltYet("setSprite"); }
void GameLua::setMaterial(const lang::String&, const lang::String&) { notBuiltYet("setMaterial"); }
void GameLua::setTexture(const lang::String&, const lang::String&) { notBuiltYet("setTexture"); }
void GameLua::setSleeping(const lang::String&, bool) { notBuiltYet("setSleeping"); }
void GameLua::setObjectParameter(const lang::String&, float, float) { notBuiltYet("setObjectParameter"); }
float GameLua::getAngle(const lang::String&) { notBuiltYet("getAngle"); }
int GameLua::getWorldPoint(lua::LuaState*) { notBuiltYet("getWorldPoint"); }
int GameLua::getLocalPoint(lua::LuaState*) { notBuiltYet("getLocalPoint"); }
