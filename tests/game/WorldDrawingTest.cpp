// World drawing: the passes of drawGameNative (static, moving, trajectories, compo and late objects, top), the
// render state each sprite is drawn under, the trajectory slots and their sprite names, compo objects in world
// and screen pixels, and the particle functions. The sprites record their draws instead of drawing.
#include <GameLua.h>
#include <Particles.h>
#include <game/LuaResources.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "SpriteRecorder.h"

namespace gametest {
namespace {

using Names = std::vector<std::string>;

class WorldDrawing : public ::testing::Test {
 protected:
  Sandbox sandbox;
  std::unique_ptr<Harness> harness{new Harness(sandbox)};
  Harness& h = *harness;
  GameLua& game = *h.game;
  SpriteRecorder sprites{h.res->getResources()};

  WorldDrawing() {
    for (const char* name : {"STATIC", "MOVING", "LATE", "LATESTATIC", "TOP", "Z49", "PROJ", "SPROJ", "MASKED", "MASKEDSHOT", "BIG",
                             "PART", "DOT1", "DOT2", "DOT3", "PUFF", "TRAIL_WHITE_1", "TRAIL_WHITE_2",
                             "TRAIL_WHITE_3", "KESK_SPECIAL"})
      sprites.add(name, 20, 10, 10, 5);
    h.runLua("objects.world = {} objects.joints = {}");
  }

  void lua(const std::string& text) { h.runLua(text); }
  /// The position of the first draw of the name; -1 when it was not drawn.
  int first(const std::string& name) const {
    const Names names = sprites.names();
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
  }
  int count(const std::string& name) const { return int(sprites.of(name).size()); }
};

TEST_F(WorldDrawing, ObjectsDrawInPassesByMassKindAndZOrder) {
  lua(R"(
    createBox("s", "STATIC", 1, 1, 1, 1, 0, 0.5, 0, true, false, 0)
    createBox("lateStatic", "LATESTATIC", 2, 1, 1, 1, 0, 0.5, 0, true, false, 0)
    setObjectParameter("lateStatic", 1, 1)
    createBox("m", "MOVING", 3, 1, 1, 1, 1, 0.5, 0, true, false, 0)
    createBox("z49", "Z49", 4, 1, 1, 1, 1, 0.5, 0, true, false, 4.9)
    createBox("late", "LATE", 5, 1, 1, 1, 1, 0.5, 0, true, false, 0)
    setObjectParameter("late", 1, 1)
    createBox("top", "TOP", 6, 1, 1, 1, 0, 0.5, 0, true, false, 5)
    createCircle("shot", "PROJ", 7, 1, 0.5, 1, 0.5, 0, true, 0)
    createBox("staticShot", "SPROJ", 8, 1, 1, 1, 0, 0.5, 0, true, true, 0)
    createBox("masked", "MASKED", 9, 1, 1, 1, 0, 0.5, 0, true, false, 0)
    createBox("maskedShot", "MASKEDSHOT", 10, 1, 1, 1, 0, 0.5, 0, true, true, 0)
    setCustomTrajectorySprites("DOT1", "DOT2", "DOT3", "PUFF")
    addToTrajectory(1, 100, 100)
  )");
  // Masked static objects go to the masked batch instead, also when they are projectiles; a projectile is
  // drawn once more in the compo pass.
  game.renderObjects.get("masked")->maskImage = sprites.sprite("MASKED")->getImage();
  game.renderObjects.get("maskedShot")->maskImage = sprites.sprite("MASKED")->getImage();
  lua("drawGameNative()");

  EXPECT_EQ(count("STATIC"), 1);
  EXPECT_EQ(count("LATESTATIC"), 2);  // in the static pass and again in the compo pass
  EXPECT_EQ(count("MOVING"), 1);
  EXPECT_EQ(count("Z49"), 1);
  EXPECT_EQ(count("LATE"), 1);
  EXPECT_EQ(count("TOP"), 1);
  EXPECT_EQ(count("PROJ"), 1);
  EXPECT_EQ(count("SPROJ"), 1);  // a static projectile without a mask: only in the compo pass
  EXPECT_EQ(count("MASKED"), 0);
  EXPECT_EQ(count("MASKEDSHOT"), 1);
  EXPECT_EQ(count("DOT1"), 1);

  const int statics = std::max(first("STATIC"), first("LATESTATIC"));
  const int moving = std::min(first("MOVING"), first("Z49"));
  EXPECT_LT(statics, moving);
  EXPECT_LT(std::max(first("MOVING"), first("Z49")), first("DOT1"));
  const int compo = std::min({first("LATE"), first("PROJ"), first("SPROJ"), first("MASKEDSHOT")});
  EXPECT_LT(first("DOT1"), compo);
  EXPECT_LT(first("LATESTATIC"), compo);
  EXPECT_EQ(sprites.of("LATESTATIC")[1].name, "LATESTATIC");
  EXPECT_EQ(first("TOP"), int(sprites.draws.size()) - 1);
}

TEST_F(WorldDrawing, SpritesAreDrawnAtTwentyPixelsPerUnitUnderTheCamera) {
  lua(R"(
    createBox("m", "MOVING", 3, 2, 1, 1, 1, 0.5, 0, true, false, 0)
    setRotation("m", 0.5)
    setTopLeft(40, -30)
    setWorldScale(1.5)
    drawGameNative()
  )");
  ASSERT_EQ(count("MOVING"), 1);
  const SpriteRecorder::Draw d = sprites.of("MOVING")[0];
  EXPECT_EQ(d.x, 60.f);
  EXPECT_EQ(d.y, 40.f);
  EXPECT_EQ(d.state.translation[0], -40.f);
  EXPECT_EQ(d.state.translation[1], 30.f);
  EXPECT_EQ(d.state.scale[0], 1.5f);
  EXPECT_EQ(d.state.pivot[0], 10.f);
  EXPECT_EQ(d.state.pivot[1], 5.f);
  EXPECT_FLOAT_EQ(d.state.rotationAngle, 0.5f);
  EXPECT_FLOAT_EQ(d.state.rotation[0], std::cos(0.5f));
  EXPECT_FLOAT_EQ(d.state.rotation[1], std::sin(0.5f));
  EXPECT_FLOAT_EQ(d.state.rotation[2], -std::sin(0.5f));
}

TEST_F(WorldDrawing, EachFrameDrawsABodyAtTheAngleItHasThen) {
  // Frame after frame, with the body at rest in some and turned in others.
  lua(R"(createBox("m", "MOVING", 3, 2, 1, 1, 1, 0.5, 0, true, false, 0))");
  for (float angle : {0.5f, 0.5f, 1.25f, 0.f, 0.f, 2.5f}) {
    sprites.draws.clear();
    lua("setRotation(\"m\", " + std::to_string(angle) + ") drawGameNative()");
    ASSERT_EQ(count("MOVING"), 1) << angle;
    const gr::RenderState2D state = sprites.of("MOVING")[0].state;
    EXPECT_FLOAT_EQ(state.rotationAngle, angle);
    EXPECT_FLOAT_EQ(state.rotation[0], std::cos(angle)) << angle;
    EXPECT_FLOAT_EQ(state.rotation[1], std::sin(angle)) << angle;
    EXPECT_FLOAT_EQ(state.rotation[2], -std::sin(angle)) << angle;
    EXPECT_FLOAT_EQ(state.rotation[3], std::cos(angle)) << angle;
  }
}

TEST_F(WorldDrawing, AnObjectThatIgnoresImmovablesIsShownAtTwiceItsSizeOnItsSpot) {
  lua(R"(
    createCircle("big", "BIG", 4, 3, 0.5, 1, 0.5, 0, false, 999)
    setTopLeft(40, 20)
    setWorldScale(0.5)
    drawGameNative()
  )");
  ASSERT_EQ(count("BIG"), 1);
  const SpriteRecorder::Draw d = sprites.of("BIG")[0];
  EXPECT_EQ(d.x, 40.f);
  EXPECT_EQ(d.y, 30.f);
  EXPECT_EQ(d.state.translation[0], -20.f);
  EXPECT_EQ(d.state.scale[0], 1.f);
  // The pivot lands where it would without the flag: ((10 x - 20) 1) = (20 x - 40) 0.5.
  EXPECT_EQ((d.x + d.state.translation[0]) * d.state.scale[0], (80.f - 40.f) * 0.5f);
  // The camera is put back for what is drawn next.
  EXPECT_EQ(game.context->getRenderState2D().translation[0], -40.f);
  EXPECT_EQ(game.context->getRenderState2D().scale[0], 0.5f);
}

TEST_F(WorldDrawing, TrajectorySlotsDrawTheirGroupsNamesInTurn) {
  lua(R"(
    setCustomTrajectorySprites("DOT1", "DOT2", "DOT3", "PUFF")
    for i = 1, 5 do addToTrajectory(1, i, 0) end
    addPuffToTrajectory(1, 50, 60)
    startNewTrajectory()
    addToTrajectory(2, 7, 8)
    setTopLeft(5, 6)
    setWorldScale(2)
  )");
  game.context->getRenderState2D().rotationAngle = 1.f;
  lua("drawGameNative()");
  EXPECT_EQ(sprites.names(), Names({"DOT1", "DOT2", "DOT3", "DOT1", "DOT2", "PUFF", "TRAIL_WHITE_1"}));
  const SpriteRecorder::Draw puff = sprites.of("PUFF")[0];
  EXPECT_EQ(puff.x, 50.f);
  EXPECT_EQ(puff.y, 60.f);
  EXPECT_EQ(puff.state.rotationAngle, 0.f);
  EXPECT_EQ(puff.state.rotation[0], 1.f);
  EXPECT_EQ(puff.state.translation[0], -5.f);
  EXPECT_EQ(puff.state.scale[1], 2.f);
  EXPECT_EQ(game.trajectoryPoints[4].size(), 1);

  // A second new trajectory empties slots 0 to 2 and puts the defaults back; group 1 keeps its trail.
  lua(R"(
    setCustomTrajectorySprites("DOT3", "DOT3", "DOT3", "PUFF")
    startNewTrajectory()
    addToTrajectory(3, 1, 1)
  )");
  sprites.clear();
  lua("drawGameNative()");
  EXPECT_EQ(sprites.names(), Names({"TRAIL_WHITE_1", "DOT3"}));
}

TEST_F(WorldDrawing, TrailNumbersOutsideTheGroupAddNothing) {
  lua("startNewTrajectory()");
  for (const char* n : {"0", "0.99", "4", "-1", "0/0", "1/0", "-1/0", "1e30"}) {
    lua(std::string("addToTrajectory(") + n + ", 1, 1) addPuffToTrajectory(" + n + ", 1, 1)");
  }
  for (int slot = 0; slot < GameLua::TRAJECTORY_SLOTS; ++slot) {
    EXPECT_EQ(game.trajectoryPoints[slot].size(), 0) << slot;
    EXPECT_EQ(game.trajectoryPuffs[slot].size(), 0) << slot;
  }
  // 3.9 is trail 3: the group's last slot.
  lua("addToTrajectory(3.9, 1, 1)");
  EXPECT_EQ(game.trajectoryPoints[5].size(), 1);

  // A script that never starts a new trajectory does not grow a slot without end.
  lua("for i = 1, 5000 do addToTrajectory(1, i, i) addPuffToTrajectory(1, i, i) end");
  EXPECT_EQ(game.trajectoryPoints[3].size(), 2048);
  EXPECT_EQ(game.trajectoryPuffs[3].size(), 2048);
  EXPECT_EQ(game.trajectoryPoints[3][2047].x, 2048.f);
}

TEST_F(WorldDrawing, CompoObjectsDrawOnlyTheirParts) {
  lua(R"(
    createBox("crate", "MOVING", 10, 5, 1, 1, 1, 0.5, 0, true, false, 0)
    setObjectParameter("crate", 1, 1)
    setupCompoObject("crate", {{sprite = "PART", x = 20, y = 0, angle = 0.25, scale = 1},
                               {sprite = "NO SUCH PART"}, {sprite = "PART", x = 0, y = 0, scale = 0}}, 2)
    setTopLeft(30, 10)
    setWorldScale(0.5)
    drawGameNative()
  )");
  EXPECT_EQ(sprites.names(), Names({"PART"}));
  const SpriteRecorder::Draw part = sprites.of("PART")[0];
  // Offset 20 pixels at compo scale 2 is 2 units: the part's pivot at (12, 5), drawn at scale 2.
  EXPECT_EQ(part.x, 20.f * 12.f / 2.f);
  EXPECT_EQ(part.y, 20.f * 5.f / 2.f);
  EXPECT_EQ(part.state.scale[0], 2.f * 0.5f);
  EXPECT_EQ(part.state.translation[0], -30.f / 2.f);
  EXPECT_FLOAT_EQ(part.state.rotationAngle, 0.25f);
  EXPECT_EQ((part.x + part.state.translation[0]) * part.state.scale[0], (20.f * 12.f - 30.f) * 0.5f);
}

TEST_F(WorldDrawing, AnObjectOfItsOwnScaleLeavesItsAfterScale) {
  lua(R"(
    createBox("shot", "PROJ", 3, 4, 1, 1, 1, 0.5, 0, true, true, 0)
    setObjectParameter("shot", 6, 1)
    setObjectParameter("shot", 5, 0.5)
    setTopLeft(20, 10)
    drawGameNative()
  )");
  ASSERT_EQ(count("PROJ"), 1);
  const SpriteRecorder::Draw d = sprites.of("PROJ")[0];
  // Drawn without translation at its own scale, from the translation the passes before it left.
  EXPECT_EQ(d.state.translation[0], 0.f);
  EXPECT_EQ(d.state.scale[0], 0.5f);
  EXPECT_EQ(d.x, (-20.f + 60.f) / 0.5f);
  EXPECT_EQ(d.y, (-10.f + 80.f) / 0.5f);
  EXPECT_EQ(game.context->getRenderState2D().scale[0], 0.5f);
  EXPECT_EQ(game.context->getRenderState2D().translation[0], -20.f);

  // A scale of 0 shows nothing and divides by nothing.
  lua("setObjectParameter('shot', 5, 0)");
  sprites.clear();
  lua("drawGameNative()");
  EXPECT_EQ(count("PROJ"), 0);
}

TEST_F(WorldDrawing, CompoObjectsInScreenPixelsResetTheStateButTheSaturation) {
  lua(R"(
    createBox("badge", "", 0, 0, 1, 1, 0, 0.5, 0, true, false, 0)
    setupCompoObject("badge", {{sprite = "PART", x = 10, y = 0, angle = 0, scale = 2}}, 1)
    setAlpha(0.5)
    setSaturation(0.25)
  )");
  GameLua::RenderObjectData* badge = game.renderObjects.get("badge");
  game.drawCompoObjectScreen(100, 200, 0, 1.5f, badge);
  ASSERT_EQ(count("PART"), 1);
  const SpriteRecorder::Draw part = sprites.of("PART")[0];
  EXPECT_EQ(part.x, 0.f);
  EXPECT_EQ(part.state.scale[0], 3.f);
  EXPECT_EQ(part.state.translation[0], (100.f + 15.f) / 3.f);
  EXPECT_EQ(part.state.translation[1], 200.f / 3.f);
  EXPECT_EQ(part.state.alphaFactor, 0.5f);

  const gr::RenderState2D& after = game.context->getRenderState2D();
  EXPECT_EQ(after.alphaFactor, 1.f);
  EXPECT_EQ(after.scale[0], 1.f);
  EXPECT_EQ(after.saturation, 0.25f);

  // Without parts nothing is drawn, and the state is reset all the same.
  badge->parts.clear();
  lua("setAlpha(0.5)");
  sprites.clear();
  game.drawCompoObjectScreen(100, 200, 0, 1, badge);
  EXPECT_TRUE(sprites.draws.empty());
  EXPECT_EQ(game.context->getRenderState2D().alphaFactor, 1.f);
}

TEST_F(WorldDrawing, ParticleFunctionsReachTheParticleLists) {
  lua("drawMenuParticlesInAdvance() drawParticlesNative() drawLevelParticlesNative(2) drawLevelParticlesNative(0/0)");
  EXPECT_TRUE(game.menuParticlesDrawn);
  game.particles->inGameParticles.add(Particles::ParticleData());
  game.particles->menuParticles.add(Particles::ParticleData());
  lua("clearParticles()");
  EXPECT_EQ(game.particles->inGameParticles.size(), 0);
  EXPECT_EQ(game.particles->menuParticles.size(), 0);
}

}  // namespace
}  // namespace gametest
