// A script uses "res" the way the game's scripts do: it loads a sheet, a composite set, a font, a text set and a
// sound, draws on a headless OpenGL ES 2.0 context (pixels read back) and plays the sound through SDL's disk
// driver (samples read back and compared with what sox reads from the same file).
#include <game/LuaResources.h>
#include <graphics/Draw2DTestSupport.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ToolkitTestSupport.h"
#include "audio/AudioTestSupport.h"
#include "audio/DiskAudio.h"
#include "scripting/LuaStateTesting.h"

using draw2dtest::expectPixel;
using lang::Ptr;
using toolkittest::ScratchDir;

namespace {

const std::array<int, 3> BLACK = {0, 0, 0};
const std::array<int, 3> RED = {255, 0, 0};
const std::array<int, 3> GREEN = {0, 255, 0};
const std::array<int, 3> BLUE = {0, 0, 255};

class LuaResourcesHeadlessTest : public draw2dtest::Draw2DTest {
 protected:
  ScratchDir dir;
  std::optional<audiotest::DiskAudio> disk;
  Ptr<lua::LuaState> state;
  Ptr<game::LuaResources> binding;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(draw2dtest::Draw2DTest::SetUp());
    disk.emplace(dir / "device.raw");
    // RED and GREEN 32 x 32 with their pivots in the middle; PAIR: RED with GREEN 40 pixels to its right. Font:
    // A a red block 10 x 20, B a blue block 6 x 20, baseline 15 below their top, tracking 4.
    ASSERT_NO_FATAL_FAILURE(toolkittest::python(dir, R"PY(
png('art.png', 64, 32, lambda x, y: (255, 0, 0, 255) if x < 32 else (0, 255, 0, 255))
write('images/art.dat', container(sprt('../art.png', [('RED', 0, 0, 32, 32, 16, 16),
                                                      ('GREEN', 32, 0, 32, 32, 16, 16)])))
write('images/pair.dat', container(comp([('PAIR', [('RED', 0, 0), ('GREEN', 40, 0)], [])])))
png('glyphs.png', 16, 20, lambda x, y: (255, 0, 0, 255) if x < 10 else (0, 0, 255, 255))
write('fonts/blocks.dat', container(font('../glyphs.png', 0, 4, [(65, 0, 0, 10, 20, 15), (66, 10, 0, 6, 20, 15)])))
write('localization/texts.dat', container(text(ldat(['en_EN', 'fi_FI']), lids(['WORD']), txgp(['ABA']),
                                               txgp(['BAB']))))
)PY"));
    ASSERT_EQ(0, audiotest::run("sox -n -r 44100 -c 2 -b 16 '" + dir / "tone.wav" + "' synth 0.3 sine 440 gain -3"));
    state = new lua::LuaState();
    binding = new game::LuaResources(state, context);
  }
  void TearDown() override {
    binding = nullptr;
    state = nullptr;
    draw2dtest::Draw2DTest::TearDown();
  }
  void run(const std::string& lua) { luatest::run(*state, lua, "menu.lua"); }
};

TEST_F(LuaResourcesHeadlessTest, AScriptDrawsAndPlaysItsAssets) {
  run("res.setPath('" + dir.path() + R"(')
    res.createSpriteSheet('images/art.dat')
    res.createCompoSpriteSet('images/pair.dat')
    res.createBitmapFont('fonts/blocks.dat')
    res.createTextGroupSet('localization/texts.dat')
    res.loadLocale('texts', 'en_EN')
    res.useFont('blocks')

    res.drawSprite('GREEN', 200, 200)
    res:drawCompoSprite('PAIR', 600, 300)
    res.drawString('texts', 'WORD', 800, 500, 'BASELINE', 'LEFT')

    res.createAudioOutput(2, 16, 44100)
    res.createAudio('tone.wav', 'tone', false)
    res.startAudioOutput()
    played = res.playAudio('tone')
  )");
  flush();
  // GREEN by its pivot: 184..216 both ways.
  expectPixel(200, 200, GREEN);
  expectPixel(180, 200, BLACK);
  expectPixel(200, 220, BLACK);
  // PAIR: RED around (600, 300), GREEN around (640, 300).
  expectPixel(600, 300, RED);
  expectPixel(640, 300, GREEN);
  expectPixel(660, 300, BLACK);
  // "ABA" on the baseline 500 from x 800: red 800..810, blue 814..820, red 824..834, from 485 to 505.
  for (int y : {487, 495, 503}) {
    expectPixel(805, y, RED);
    expectPixel(812, y, BLACK);
    expectPixel(817, y, BLUE);
    expectPixel(829, y, RED);
    expectPixel(836, y, BLACK);
  }

  const int id = int(state->globals().getNumber("played"));
  ASSERT_GE(id, 0);
  game::Resources* res = binding->getResources();
  ASSERT_TRUE(audiotest::waitUntil([&] { return !res->isAudioPlaying(id); }));
  binding = nullptr;  // closes the device
  const audiotest::Bytes expected = audiotest::soxRaw(dir / "tone.wav", dir / "tone.raw");
  const audiotest::Bytes recorded = disk->recorded();
  ASSERT_GT(expected.size(), 1024u);
  const auto start = std::search(recorded.begin(), recorded.end(), expected.begin(), expected.begin() + 512);
  ASSERT_NE(start, recorded.end()) << "the sound's samples are not in the output";
  ASSERT_GE(size_t(recorded.end() - start), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), start));
}

TEST_F(LuaResourcesHeadlessTest, WhatTheGameHoldsDrawsAfterTheScriptReleasesAndReloads) {
  run("res.setPath('" + dir.path() +
      "') res.createSpriteSheet('images/art.dat') res.createCompoSpriteSet('images/pair.dat')");
  game::Resources* res = binding->getResources();
  Ptr<game::Sprite> green = res->getSprite("GREEN");
  Ptr<game::CompoSprite> pair = res->getCompoSprite("PAIR");
  run(R"(
    res.releaseCompoSpriteSet('pair')
    res.createSpriteSheet('images/art.dat', true)
    res.releaseSpriteSheet('art')
    res.drawSprite('GREEN', 100, 100)
  )");
  EXPECT_FALSE(res->getSprite("GREEN"));
  ASSERT_TRUE(green && pair);
  green->draw(context, 300.f, 300.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
  pair->draw(context, 600.f, 600.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
  flush();
  expectPixel(100, 100, BLACK);
  expectPixel(300, 300, GREEN);
  expectPixel(600, 600, RED);
  expectPixel(640, 600, GREEN);
}

}  // namespace
