// Contact damage and the collision filter: Box2D calls both from inside the world step.

#include <GameLua.h>

void GameLua::BeginContact(b2Contact*) { notBuiltYet("GameLua::BeginContact"); }

void GameLua::EndContact(b2Contact*) {}

void GameLua::PreSolve(b2Contact*, const b2Manifold*) {}

bool GameLua::ShouldCollide(b2Fixture*, b2Fixture*) { notBuiltYet("GameLua::ShouldCollide"); }

bool GameLua::RayCollide(void*, b2Fixture*) { return false; }

void GameLua::reportKeskCollision(const lang::String&, const lang::String&, float, float) {
  notBuiltYet("GameLua::reportKeskCollision");
}
