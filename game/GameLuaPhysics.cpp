// Physics bindings: the polygon vertex list, joint tuning, the physics switches and the level limits.

#include <GameLua.h>

void GameLua::clearVertices() { notBuiltYet("clearVertices"); }
void GameLua::addVertex(float, float) { notBuiltYet("addVertex"); }
int GameLua::setJointParameters(lua::LuaState*) { notBuiltYet("setJointParameters"); }
void GameLua::checkJointLimits(const lang::String&) { notBuiltYet("checkJointLimits"); }
void GameLua::setPhysicsSimulationScale(float) { notBuiltYet("setPhysicsSimulationScale"); }
void GameLua::setPhysicsEnabled(bool) { notBuiltYet("setPhysicsEnabled"); }
bool GameLua::isPhysicsEnabled() { notBuiltYet("isPhysicsEnabled"); }
void GameLua::setEditing(bool) { notBuiltYet("setEditing"); }
void GameLua::setLevelLimits(float, float, float, float) { notBuiltYet("setLevelLimits"); }
void GameLua::setMaxTranslation(float) { notBuiltYet("setMaxTranslation"); }
