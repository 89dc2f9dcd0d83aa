// Shot trajectories: six slots of dots and puffs in two groups of three.

#include <GameLua.h>

void GameLua::startNewTrajectory() { notBuiltYet("startNewTrajectory"); }
void GameLua::setCustomTrajectorySprites(const lang::String&, const lang::String&, const lang::String&,
                                         const lang::String&) {
  notBuiltYet("setCustomTrajectorySprites");
}
void GameLua::addToTrajectory(float, float, float) { notBuiltYet("addToTrajectory"); }
void GameLua::addPuffToTrajectory(float, float, float) { notBuiltYet("addPuffToTrajectory"); }
