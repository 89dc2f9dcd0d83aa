// World drawing: the physics objects in their passes, the masked batch, the trajectories, compo objects and
// the particle lists.

#include <GameLua.h>

void GameLua::drawGame() { notBuiltYet("drawGameNative"); }
void GameLua::drawCompoObject(float, float, float, float, RenderObjectData*) {
  notBuiltYet("GameLua::drawCompoObject");
}
void GameLua::drawCompoObjectScreen(float, float, float, float, RenderObjectData*) {
  notBuiltYet("GameLua::drawCompoObjectScreen");
}
void GameLua::drawParticles() { notBuiltYet("drawParticlesNative"); }
void GameLua::drawLevelParticles(float) { notBuiltYet("drawLevelParticlesNative"); }
void GameLua::drawMenuParticlesInAdvance() { notBuiltYet("drawMenuParticlesInAdvance"); }
void GameLua::clearParticles() { notBuiltYet("clearParticles"); }
