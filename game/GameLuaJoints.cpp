// Joints and timer links: their records, Box2D joints and Lua tables.

#include <GameLua.h>

int GameLua::createJointLua(lua::LuaState*) { notBuiltYet("createJoint"); }
void GameLua::destroyJointLua(const lang::String&) { notBuiltYet("destroyJoint"); }
