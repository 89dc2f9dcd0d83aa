// Composite sprites: bounds from their parts, placement for each anchor, the turn under a rotated render state,
// and sets read from files through a sprite provider.
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/Sprite.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <cmath>
#include <map>

#include "RecordingContext.h"
#include "SpriteTestSupport.h"
#include "ToolkitTestSupport.h"

using game::Anchor;
using game::CompoSprite;
using game::CompoSpriteSet;
using game::Sprite;
using game::SpriteSheet;
using lang::Ptr;
using toolkittest::DrawCall;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;
using toolkittest::SheetProvider;

namespace {

// SetUp puts three sprites on a blank 64 x 64 image: A is 4 x 4 with a centred pivot, B is 10 x 6
// with its pivot at the bottom-left corner, and C is 20 x 20 with a centred pivot.
class CompoSpriteTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  Ptr<RecordingContext> context = new RecordingContext();
  // context is declared before sheet, so it is built first and can create the sheet's image in
  // this initializer; swapping the two members would break that.
  Ptr<SpriteSheet> sheet = new SpriteSheet(context->createImage(64, 64, 0, gr::SurfaceFormat(), nullptr));

  void SetUp() override {
    sheet->createSprite("A", 0, 0, 4, 4, 2, 2);
    sheet->createSprite("B", 8, 0, 10, 6, 0, 6);
    sheet->createSprite("C", 0, 8, 20, 20, 10, 10);
  }
};

TEST_F(CompoSpriteTest, BoundsEncloseEveryPartAroundThePivot) {
  struct Part {
    const char* sprite;
    float x, y;
  };
  struct {
    std::vector<Part> parts;
    int width, height, pivotX, pivotY;
  } cases[] = {
      {{{"A", 10, -3}}, 4, 4, -8, 5},
      {{{"A", 10.7f, -3.2f}}, 4, 4, -8, 5},  // positions truncate toward zero
      {{{"A", -10.7f, 3.9f}}, 4, 4, 12, -1},
      {{{"A", 0, 0}, {"B", 5, 0}}, 17, 8, 2, 6},
      {{{"C", 0, 0}, {"A", 0, 0}}, 20, 20, 10, 10},
      {{}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Ptr<CompoSprite> compo = new CompoSprite();
    for (const Part& p : c.parts)
      compo->addSprite(compo->getSpriteCount(), p.sprite, p.x, p.y, sheet->getSprite(p.sprite));
    EXPECT_EQ(compo->getWidth(), c.width) << c.parts.size() << " parts";
    EXPECT_EQ(compo->getHeight(), c.height);
    EXPECT_EQ(compo->getPivotX(), c.pivotX);
    EXPECT_EQ(compo->getPivotY(), c.pivotY);
  }
}

TEST_F(CompoSpriteTest, PartsInsertAndRemoveByIndexAndTheBoundsFollow) {
  Ptr<CompoSprite> compo = new CompoSprite();
  compo->addSprite(0, "B", 5, 0, sheet->getSprite("B"));
  // Inserting at 0 moves B to index 1; C then goes between A and B, and index 99, past the end,
  // appends.
  compo->addSprite(0, "A", 0, 0, sheet->getSprite("A"));
  compo->addSprite(1, "C", 1, 1, sheet->getSprite("C"));
  compo->addSprite(99, "A", 2, 2, sheet->getSprite("A"));
  ASSERT_EQ(compo->getSpriteCount(), 4);
  const char* order[] = {"A", "C", "B", "A"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(compo->getSpriteEntry(i).spriteName, order[i]);
  EXPECT_EQ(compo->getWidth(), 24);  // C reaches from -9 to 11, B to 15
  // This removes C; index 17 is out of range and leaves the count at 3.
  compo->removeSprite(1);
  compo->removeSprite(17);
  EXPECT_EQ(compo->getSpriteCount(), 3);
  // Without C, A spans -2..2, B spans 5..15 and the second A spans 0..4, which gives -2..15 = 17.
  EXPECT_EQ(compo->getWidth(), 17);
  // Removing from the highest index down keeps the lower indices valid.
  for (int i = 2; i >= 0; --i) compo->removeSprite(i);
  EXPECT_EQ(compo->getSpriteCount(), 0);
  EXPECT_EQ(compo->getWidth(), 0);
  EXPECT_EQ(compo->getHeight(), 0);
  EXPECT_EQ(compo->getPivotX(), 0);
  EXPECT_EQ(compo->getPivotY(), 0);
  // An empty composite issues no draw calls.
  compo->draw(context, 0.f, 0.f, Anchor());
  EXPECT_TRUE(context->calls.empty());
}

TEST_F(CompoSpriteTest, AnchorsPlaceTheBoxOrThePivot) {
  // Box 17 x 8 with the pivot at (2, 6): A centred on the pivot, B's bottom-left corner 5 to the right.
  Ptr<CompoSprite> compo = new CompoSprite();
  compo->addSprite(0, "A", 0, 0, sheet->getSprite("A"));
  compo->addSprite(1, "B", 5, 0, sheet->getSprite("B"));
  struct {
    Anchor anchor;
    float pivotX, pivotY;  // where the composite's pivot lands for a draw at (100, 100)
  } cases[] = {
      {{Anchor::TOP, Anchor::LEFT}, 102, 106},
      {{Anchor::VPIVOT, Anchor::HPIVOT}, 100, 100},
      {{Anchor::BASELINE, Anchor::HPIVOT}, 100, 100},
      {{Anchor::VCENTER, Anchor::HCENTER}, 102 - 8, 106 - 4},
      {{Anchor::BOTTOM, Anchor::RIGHT}, 102 - 17, 106 - 8},
  };
  for (const auto& c : cases) {
    context->calls.clear();
    compo->draw(context, 100.f, 100.f, c.anchor);
    ASSERT_EQ(context->calls.size(), 2u);
    // Each part is drawn with its own pivot on its place.
    EXPECT_FLOAT_EQ(context->calls[0].x, c.pivotX - 2) << c.anchor.vertical << "," << c.anchor.horizontal;
    EXPECT_FLOAT_EQ(context->calls[0].y, c.pivotY - 2) << c.anchor.vertical << "," << c.anchor.horizontal;
    EXPECT_FLOAT_EQ(context->calls[1].x, c.pivotX + 5);
    EXPECT_FLOAT_EQ(context->calls[1].y, c.pivotY - 6);
  }
  // With TOP, LEFT the box's top-left corner is at (100, 100): B's top edge and A's left edge touch it.
  context->calls.clear();
  // Anchor() places the box as the TOP, LEFT case does.
  compo->draw(context, 100.f, 100.f, Anchor());
  EXPECT_FLOAT_EQ(context->calls[0].x, 100.f);
  EXPECT_FLOAT_EQ(context->calls[1].y, 100.f);
}

TEST_F(CompoSpriteTest, ARotatedStateTurnsPartsAboutTheCompositePivotAndRestoresThePivot) {
  Ptr<CompoSprite> compo = new CompoSprite();
  compo->addSprite(0, "A", 10, 0, sheet->getSprite("A"));
  compo->addSprite(1, "B", 0, 0, sheet->getSprite("B"));
  gr::RenderState2D& state = context->getRenderState2D();
  toolkittest::setRotation(state, float(M_PI / 2));
  // The state's own pivot is set to an odd value so the last two checks can see that draw puts it
  // back.
  state.pivot[0] = 7.f;
  state.pivot[1] = -3.f;
  compo->draw(context, 100.f, 200.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
  ASSERT_EQ(context->calls.size(), 2u);
  // A's pivot goes from 10 to the right to 10 below: its corner is its pivot (2, 2) before that point.
  EXPECT_NEAR(context->calls[0].x, 100.f - 2.f, 1e-4);
  // A's offset (10, 0), turned a quarter, becomes (0, 10), and its corner is 2 up and 2 left of
  // that: (98, 208).
  EXPECT_NEAR(context->calls[0].y, 210.f - 2.f, 1e-4);
  // Each recorded call carries its part's own pivot, not the composite's.
  EXPECT_FLOAT_EQ(context->calls[0].pivotX, 2.f);
  EXPECT_FLOAT_EQ(context->calls[0].pivotY, 2.f);
  EXPECT_FLOAT_EQ(context->calls[1].pivotX, 0.f);
  EXPECT_FLOAT_EQ(context->calls[1].pivotY, 6.f);
  EXPECT_FLOAT_EQ(state.pivot[0], 7.f);
  EXPECT_FLOAT_EQ(state.pivot[1], -3.f);
}

TEST_F(CompoSpriteTest, SetsLoadFromFilesOfBothVersions) {
  toolkittest::python(dir, R"PY(
figures = [('FIG', [('A', 10, -3), ('B', -4, 2)], [('ignored', 1, 2), ('also', -1, -2)]), ('ONE', [('C', 0, 0)], [])]
write('v1.dat', container(comp(figures, version=1)))
write('v2.dat', container(comp(figures, version=2)))
# A count of 0 ends that chunk; the walk goes on with the next one.
write('empty-first.dat', container(comp([], count=0), chunk('JUNK', b'xyz'), comp(figures)))
# A later composite of the same name replaces the earlier one, also from a later chunk.
write('replace.dat', container(comp(figures), comp([('ONE', [('A', 0, 0)], [])], version=2)))
# An unknown version is passed over by its size.
write('version3.dat', container(chunk('COMP', s16(3) + b'anything'), comp(figures)))
)PY");
  // The four files differ in chunk version, an empty first chunk, a foreign chunk and an unknown
  // version, and must all load to the same two composites.
  for (const char* name : {"v1.dat", "v2.dat", "empty-first.dat", "version3.dat"}) {
    SCOPED_TRACE(name);
    SheetProvider provider(sheet);
    Ptr<CompoSpriteSet> set = new CompoSpriteSet((dir / name).c_str(), &provider);
    ASSERT_EQ(set->getCompoSprites().size(), 2);
    CompoSprite* fig = set->getCompoSprite("FIG");
    ASSERT_TRUE(fig);
    ASSERT_EQ(fig->getSpriteCount(), 2);
    EXPECT_EQ(fig->getSpriteEntry(0).spriteName, "A");
    // The entry holds the sprite the provider returned from the fixture's sheet.
    EXPECT_EQ(fig->getSpriteEntry(0).sprite.ptr(), sheet->getSprite("A"));
    EXPECT_FLOAT_EQ(fig->getSpriteEntry(0).x, 10.f);
    EXPECT_FLOAT_EQ(fig->getSpriteEntry(0).y, -3.f);
    EXPECT_EQ(fig->getSpriteEntry(1).spriteName, "B");
    EXPECT_FLOAT_EQ(fig->getSpriteEntry(1).x, -4.f);
    EXPECT_FLOAT_EQ(fig->getSpriteEntry(1).y, 2.f);
    // A spans 8..12 x -5..-1, B spans -4..6 x -4..2.
    EXPECT_EQ(fig->getWidth(), 16);
    EXPECT_EQ(fig->getHeight(), 7);
    // The box's top-left corner is (-4, -5), so the pivot is (4, 5).
    EXPECT_EQ(fig->getPivotX(), 4);
    EXPECT_EQ(fig->getPivotY(), 5);
    EXPECT_EQ(set->getCompoSprite("ONE")->getSpriteCount(), 1);
    // Each file makes three requests, the number of parts in FIG and ONE, on a fresh provider.
    EXPECT_EQ(provider.asked, 3);
  }
  SheetProvider provider(sheet);
  Ptr<CompoSpriteSet> set = new CompoSpriteSet((dir / "replace.dat").c_str(), &provider);
  // The later ONE, made of A, replaced the first one, made of C.
  EXPECT_EQ(set->getCompoSprite("ONE")->getSpriteEntry(0).spriteName, "A");
  set->removeSprite("ONE");
  // Removing a name that is no longer there changes nothing.
  set->removeSprite("ONE");
  EXPECT_EQ(set->getCompoSprite("ONE"), nullptr);
  set->add("NEW", new CompoSprite());
  // FIG and NEW remain.
  EXPECT_EQ(set->getCompoSprites().size(), 2);
}

TEST_F(CompoSpriteTest, AMissingSpriteOrAMissingMagicRefusesTheSet) {
  toolkittest::python(dir, R"PY(
write('missing.dat', container(comp([('FIG', [('A', 0, 0), ('NOPE', 1, 1)], [])])))
write('legacy.dat', comp([('FIG', [('A', 0, 0)], [])]))
)PY");
  SheetProvider provider(sheet);
  const std::string missing = dir / "missing.dat";
  try {
    // Reaching the next line means that the file loaded.
    CompoSpriteSet set(missing.c_str(), &provider);
    ADD_FAILURE() << "loaded";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(toolkittest::message(e), "Sprite \"NOPE\" not loaded while loading " + missing);
  }
  const std::string legacy = dir / "legacy.dat";
  try {
    CompoSpriteSet set(legacy.c_str(), &provider);
    ADD_FAILURE() << "loaded";
  } catch (const io::IOException& e) {
    // legacy.dat holds the chunk without the container, and the set rejects it as malformed,
    // naming the path.
    EXPECT_EQ(toolkittest::message(e), "Malformed QXVF file: " + legacy);
  }
}

TEST_F(CompoSpriteTest, PartsKeepDrawingAfterTheirSheetIsGone) {
  Ptr<CompoSprite> compo = new CompoSprite();
  {
    Ptr<SpriteSheet> own = new SpriteSheet(context->createImage(8, 8, 0, gr::SurfaceFormat(), nullptr));
    // The sheet is released when this block ends; the composite's entry keeps the sprite.
    compo->addSprite(0, "P", 3, 4, own->createSprite("P", 0, 0, 8, 8, 4, 4));
  }
  EXPECT_EQ(compo->getSpriteEntry(0).sprite->getSheet(), nullptr);
  compo->draw(context, 10.f, 10.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
  ASSERT_EQ(context->calls.size(), 1u);
  // P at offset (3, 4) with pivot (4, 4), drawn with its pivot at (10, 10), has its corner at (10
  // + 3 - 4, 10 + 4 - 4) = (9, 10).
  EXPECT_FLOAT_EQ(context->calls[0].x, 9.f);
  EXPECT_FLOAT_EQ(context->calls[0].y, 10.f);
}

}  // namespace
