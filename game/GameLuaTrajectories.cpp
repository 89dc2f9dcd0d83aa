// Shot trajectories: six slots of dots and puffs in two groups of three. A shot leaves up to three trails in
// the slots of the current group; starting a new trajectory switches to the other group and empties it, so the
// trails of the previous shot stay visible while the next one is traced. drawGame draws them (GameLuaWorld.cpp).

#include <GameLua.h>

namespace {

/// The sprite names a group starts with: three for the dots, used in turn, and one for the puffs.
const char* const DEFAULT_SPRITES[4] = {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "KESK_SPECIAL"};

/// Most dots, and most puffs, one slot keeps. A shot's trail holds a few hundred; further points of a script
/// that never starts a new trajectory are dropped instead of growing the slot every frame.
constexpr int MAX_POINTS_PER_SLOT = 2048;

/// The slot of trail n (1 to 3, truncated) of the current group; -1 for any other n.
int slotOf(int group, float n) {
  if (!(n >= 1.f && n < 4.f)) return -1;
  return group + int(n) - 1;
}

void append(lang::Array<math::float2>& points, float x, float y) {
  if (points.size() >= MAX_POINTS_PER_SLOT) return;
  points.add(math::float2(x, y));
}

}  // namespace

void GameLua::startNewTrajectory() {
  trajectoryGroup += 3;
  if (trajectoryGroup > 3) trajectoryGroup = 0;
  for (int slot = trajectoryGroup; slot < trajectoryGroup + 3; ++slot) trajectoryPoints[slot].resize(0);
  for (int slot = trajectoryGroup; slot < trajectoryGroup + 3; ++slot) trajectoryPuffs[slot].resize(0);
  lang::Array<lang::String>& names = trajectorySprites[trajectoryGroup / 3];
  names.clear();
  for (const char* name : DEFAULT_SPRITES) names.add(name);
}

void GameLua::setCustomTrajectorySprites(const lang::String& dot1, const lang::String& dot2, const lang::String& dot3,
                                         const lang::String& puff) {
  lang::Array<lang::String>& names = trajectorySprites[trajectoryGroup / 3];
  names.clear();
  names.add(dot1);
  names.add(dot2);
  names.add(dot3);
  names.add(puff);
}

void GameLua::addToTrajectory(float n, float x, float y) {
  const int slot = slotOf(trajectoryGroup, n);
  if (slot >= 0) append(trajectoryPoints[slot], x, y);
}

void GameLua::addPuffToTrajectory(float n, float x, float y) {
  const int slot = slotOf(trajectoryGroup, n);
  if (slot >= 0) append(trajectoryPuffs[slot], x, y);
}
