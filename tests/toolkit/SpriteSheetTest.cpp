// Sprite sheets read from files that an independent writer made (container and legacy layouts), the sprites'
// fields and texture coordinates, where a sprite lands for each anchor, and what a sprite holds on to.
#include <game/Anchor.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include "RecordingContext.h"
#include "ToolkitTestSupport.h"

using game::Anchor;
using game::Sprite;
using game::SpriteSheet;
using lang::Ptr;
using toolkittest::DrawCall;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;

namespace {

// One sprite's expected fields: its top-left corner in the sheet image, its width and height, and
// its pivot, all in pixels.
struct Expected {
  const char* name;
  int x, y, w, h, px, py;
};

// Sprites of a 64 x 32 image; the last one has fields that read back negative from the file.
const Expected SPRITES[] = {
    {"RED", 0, 0, 32, 32, 16, 16},
    {"GREEN", 32, 0, 32, 32, 16, 16},
    {"SMALL", 8, 4, 10, 10, 3, 4},
    {"NEG", 1, 2, 4, -5, -2, -3},
};

// Python prefix that defines the sprite list matching SPRITES and paints a 64 x 32 image, red for
// x below 32 and green beyond; each test appends the write lines for the sheet file it needs.
const char* const SPRITE_LIST = R"PY(
sprites = [('RED', 0, 0, 32, 32, 16, 16), ('GREEN', 32, 0, 32, 32, 16, 16), ('SMALL', 8, 4, 10, 10, 3, 4),
           ('NEG', 1, 2, 4, -5, -2, -3)]
png('img/sheet.png', 64, 32, lambda x, y: (255, 0, 0, 255) if x < 32 else (0, 255, 0, 255))
)PY";

// Each test gets its own scratch directory and a fresh recording context, so image counts and draw
// calls start at zero.
class SpriteSheetTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Records every image it creates and every draw it receives; the sheets and sprites of a test
  // all share it.
  lang::Ptr<RecordingContext> context = new RecordingContext();

  // The name is joined to the scratch directory, so the sheet reads an absolute path and resolves
  // its image name against that path's directory.
  Ptr<SpriteSheet> load(const std::string& name) { return new SpriteSheet(context, (dir / name).c_str()); }

  // Checks a sheet against SPRITES: four sprites on the 64 x 32 image, each tied back to this
  // sheet and its image, with texture coordinates given as the corners top-left, top-right,
  // bottom-left and bottom-right.
  void expectSprites(SpriteSheet* sheet) {
    ASSERT_EQ(sheet->getSprites().size(), 4);
    EXPECT_EQ(sheet->getWidth(), 64);
    EXPECT_EQ(sheet->getHeight(), 32);
    for (const Expected& e : SPRITES) {
      const Sprite* sprite = sheet->getSprite(e.name);
      ASSERT_TRUE(sprite) << e.name;
      EXPECT_EQ(sprite->getSheet(), sheet);
      EXPECT_EQ(sprite->getImage(), sheet->getImage());
      EXPECT_EQ(sprite->getPositionInSheetX(), e.x) << e.name;
      EXPECT_EQ(sprite->getPositionInSheetY(), e.y) << e.name;
      EXPECT_EQ(sprite->getWidth(), e.w) << e.name;
      EXPECT_EQ(sprite->getHeight(), e.h) << e.name;
      EXPECT_EQ(sprite->getPivotX(), e.px) << e.name;
      EXPECT_EQ(sprite->getPivotY(), e.py) << e.name;
      ASSERT_TRUE(sprite->hasTextureCoordinates());
      const math::float2* uv = sprite->getTextureCoordinates();
      // Pixel edges divided by the image size: SMALL gives left 8/64 = 0.125, right 18/64 =
      // 0.28125, top 4/32 = 0.125 and bottom 14/32 = 0.4375, while NEG's height of -5 puts its
      // bottom at -3/32.
      const float left = float(e.x) / 64.f, right = float(e.x + e.w) / 64.f;
      const float top = float(e.y) / 32.f, bottom = float(e.y + e.h) / 32.f;
      EXPECT_FLOAT_EQ(uv[0].x, left) << e.name;
      EXPECT_FLOAT_EQ(uv[0].y, top) << e.name;
      EXPECT_FLOAT_EQ(uv[1].x, right) << e.name;
      EXPECT_FLOAT_EQ(uv[1].y, top) << e.name;
      EXPECT_FLOAT_EQ(uv[2].x, left) << e.name;
      EXPECT_FLOAT_EQ(uv[2].y, bottom) << e.name;
      EXPECT_FLOAT_EQ(uv[3].x, right) << e.name;
      EXPECT_FLOAT_EQ(uv[3].y, bottom) << e.name;
    }
  }
};

TEST_F(SpriteSheetTest, ContainerAndLegacyLayoutsLoadTheSameSprites) {
  toolkittest::python(dir, std::string(SPRITE_LIST) + R"PY(
write('container.dat', container(sprt('img/sheet.png', sprites)))
write('legacy.dat', sheet_fields('img/sheet.png', sprites))
# The image name is relative to the sheet file's own directory.
write('sub/nested.dat', container(sprt('../img/sheet.png', sprites)))
)PY");
  // Loading the same sprites from the two layouts and from a subdirectory must give identical
  // results.
  for (const char* name : {"container.dat", "legacy.dat", "sub/nested.dat"}) {
    SCOPED_TRACE(name);
    Ptr<SpriteSheet> sheet = load(name);
    expectSprites(sheet);
  }
  // One image is created per load, and the nested sheet's '../img/sheet.png' resolves to the same
  // path as the container sheet's image.
  ASSERT_EQ(context->created.size(), 3u);
  EXPECT_EQ(context->created[0], dir / "img/sheet.png");
  EXPECT_EQ(context->created[2], dir / "img/sheet.png");
}

// Opened by a bare relative name, the sheet has no directory part, so its image name is passed on
// unchanged.
TEST_F(SpriteSheetTest, ImageNameOfAFileOpenedWithoutDirectoryResolvesAgainstNone) {
  toolkittest::python(dir, std::string(SPRITE_LIST) + "write('bare.dat', container(sprt('img/sheet.png', sprites)))\n");
  const std::string cwd = std::filesystem::current_path();
  // The working directory is switched so that the bare name finds the file; it is restored below
  // even when loading throws.
  std::filesystem::current_path(dir.path());
  try {
    Ptr<SpriteSheet> sheet = new SpriteSheet(context, "bare.dat");
    EXPECT_EQ(context->created.back(), "img/sheet.png");
  } catch (...) {
    ADD_FAILURE() << "loading failed";
  }
  // Restoring the directory keeps the relative paths of later tests unaffected.
  std::filesystem::current_path(cwd);
}

TEST_F(SpriteSheetTest, AnchorsPlaceTheSpriteByItsOwnSizeAndPivot) {
  // The sheet is built on an image made directly by the context, without any file, and sprites are
  // added by hand.
  Ptr<SpriteSheet> sheet = new SpriteSheet(context->createImage(64, 32, 0, gr::SurfaceFormat(), nullptr));
  // S is 10 x 10 with pivot (3, 4): centre anchors subtract 5, bottom and right subtract 10, and
  // the pivot anchors subtract 3 and 4.
  sheet->createSprite("S", 8, 4, 10, 10, 3, 4);
  sheet->createSprite("TALL", 0, 0, 4, 5, 0, 0);
  // A negative height is kept as it is; the centre case below takes half of it rounded down, so -5
  // moves the draw down by 3, to y 103, while TALL's 5 moves it up by 2, to y 98.
  sheet->createSprite("NEG", 0, 0, 4, -5, 0, 0);
  struct {
    const char* sprite;
    Anchor anchor;
    float w, h;  // 0: own size
    float x, y;  // expected top-left corner of a draw at (100, 100)
  } cases[] = {
      {"S", {Anchor::TOP, Anchor::LEFT}, 0, 0, 100, 100},
      {"S", {Anchor::VCENTER, Anchor::HCENTER}, 0, 0, 95, 95},
      {"S", {Anchor::BOTTOM, Anchor::RIGHT}, 0, 0, 90, 90},
      {"S", {Anchor::BASELINE, Anchor::HPIVOT}, 0, 0, 97, 96},
      {"S", {Anchor::VPIVOT, Anchor::HPIVOT}, 0, 0, 97, 96},
      // Stretched: placed by the own 10 x 10, then 40 x 20 from there.
      {"S", {Anchor::BOTTOM, Anchor::HCENTER}, 40, 20, 95, 90},
      {"S", {Anchor::Vertical(7), Anchor::Horizontal(9)}, 0, 0, 100, 100},
      {"TALL", {Anchor::VCENTER, Anchor::LEFT}, 0, 0, 100, 98},
      {"NEG", {Anchor::VCENTER, Anchor::LEFT}, 0, 0, 100, 103},
  };
  for (const auto& c : cases) {
    context->calls.clear();
    const Sprite* sprite = sheet->getSprite(c.sprite);
    // A zero width picks the overload that draws at the sprite's own size.
    if (c.w > 0)
      sprite->draw(context, 100.f, 100.f, c.w, c.h, c.anchor);
    else
      sprite->draw(context, 100.f, 100.f, c.anchor);
    ASSERT_EQ(context->calls.size(), 1u);
    const DrawCall& call = context->calls[0];
    EXPECT_FLOAT_EQ(call.x, c.x) << c.sprite << " anchor " << c.anchor.vertical << "," << c.anchor.horizontal;
    EXPECT_FLOAT_EQ(call.y, c.y) << c.sprite << " anchor " << c.anchor.vertical << "," << c.anchor.horizontal;
    // The drawn size is either the requested stretch or the sprite's own size, so NEG is drawn
    // with a height of -5.
    EXPECT_FLOAT_EQ(call.w, c.w > 0 ? c.w : float(sprite->getWidth()));
    EXPECT_FLOAT_EQ(call.h, c.h > 0 ? c.h : float(sprite->getHeight()));
    EXPECT_TRUE(call.textured);
  }
}

TEST_F(SpriteSheetTest, ImagesWithoutTextureDrawTheSourceRectangle) {
  // The images the context creates from here on have no texture, so sprites get no texture
  // coordinates and drawing falls back to a source rectangle of pixels.
  context->texturedImages = false;
  Ptr<SpriteSheet> sheet = new SpriteSheet(context->createImage(64, 32, 0, gr::SurfaceFormat(), nullptr));
  Sprite* sprite = sheet->createSprite("S", 8, 4, 10, 12, 0, 0);
  EXPECT_FALSE(sprite->hasTextureCoordinates());
  // drawSprite finds the sprite by name and returns true once it has drawn it.
  EXPECT_TRUE(sheet->drawSprite(context, "S", 5.f, 6.f, 20.f, 24.f, Anchor()));
  ASSERT_EQ(context->calls.size(), 1u);
  const DrawCall& call = context->calls[0];
  EXPECT_FALSE(call.textured);
  EXPECT_EQ(call.srcX, 8);
  EXPECT_EQ(call.srcY, 4);
  EXPECT_EQ(call.srcW, 10);
  EXPECT_EQ(call.srcH, 12);
  EXPECT_FLOAT_EQ(call.w, 20.f);
  EXPECT_FLOAT_EQ(call.h, 24.f);
}

TEST_F(SpriteSheetTest, NamesReplaceRemoveAndMiss) {
  toolkittest::python(dir, R"PY(
png('a.png', 16, 16, lambda x, y: (0, 0, 0, 255))
write('dup.dat', container(sprt('a.png', [('X', 0, 0, 4, 4, 0, 0), ('X', 1, 1, 2, 2, 1, 1)])))
# A count of 0 or less reads no records and still sets the image.
write('none.dat', container(chunk('SPRT', s16(1) + sheet_fields('a.png', [], count=-3))))
)PY");
  // The second record named X replaces the first, so only the 2 x 2 sprite remains.
  Ptr<SpriteSheet> sheet = load("dup.dat");
  ASSERT_EQ(sheet->getSprites().size(), 1);
  EXPECT_EQ(sheet->getSprite("X")->getWidth(), 2);
  // A missing name returns false and draws nothing.
  EXPECT_FALSE(sheet->drawSprite(context, "Y", 0.f, 0.f, Anchor()));
  EXPECT_TRUE(context->calls.empty());
  EXPECT_TRUE(sheet->drawSprite(context, "X", 0.f, 0.f, Anchor()));
  sheet->removeSprite("X");
  // Removing a name that is already gone is accepted without effect.
  sheet->removeSprite("X");
  EXPECT_EQ(sheet->getSprite("X"), nullptr);

  // With no records, the sheet still takes its size from the image, 16 pixels wide.
  Ptr<SpriteSheet> empty = load("none.dat");
  EXPECT_EQ(empty->getSprites().size(), 0);
  EXPECT_EQ(empty->getWidth(), 16);
}

TEST_F(SpriteSheetTest, ASecondChunkReplacesTheImageAndEarlierSpritesKeepTheirOwn) {
  toolkittest::python(dir, R"PY(
png('one.png', 16, 16, lambda x, y: (255, 0, 0, 255))
png('two.png', 32, 8, lambda x, y: (0, 255, 0, 255))
write('two.dat', container(sprt('one.png', [('A', 0, 0, 16, 16, 0, 0), ('C', 0, 0, 8, 8, 0, 0)]),
                           sprt('two.png', [('B', 0, 0, 32, 8, 0, 0), ('C', 0, 0, 4, 4, 0, 0)])))
)PY");
  // The second chunk's image becomes the sheet's image, so the width reads 32.
  Ptr<SpriteSheet> sheet = load("two.dat");
  EXPECT_EQ(sheet->getWidth(), 32);
  Sprite* a = sheet->getSprite("A");
  ASSERT_TRUE(a);
  // A's texture coordinates were computed against one.png, and it draws from one.png.
  EXPECT_FLOAT_EQ(a->getTextureCoordinates()[3].x, 1.f);
  EXPECT_FLOAT_EQ(a->getTextureCoordinates()[3].y, 1.f);
  a->draw(context, 0.f, 0.f, Anchor());
  sheet->getSprite("B")->draw(context, 0.f, 0.f, Anchor());
  // C was redefined by the second chunk, so it draws from two.png.
  sheet->getSprite("C")->draw(context, 0.f, 0.f, Anchor());
  ASSERT_EQ(context->calls.size(), 3u);
  EXPECT_EQ(context->calls[0].imageName, dir / "one.png");
  EXPECT_EQ(context->calls[1].imageName, dir / "two.png");
  EXPECT_EQ(context->calls[2].imageName, dir / "two.png");
  // Both images stay alive because the sprites hold their own images.
  EXPECT_EQ(context->liveImages, 2);
}

TEST_F(SpriteSheetTest, ASpriteOutlivesItsSheetAndStillDraws) {
  toolkittest::python(dir, std::string(SPRITE_LIST) + "write('s.dat', container(sprt('img/sheet.png', sprites)))\n");
  Ptr<Sprite> kept;
  {
    Ptr<SpriteSheet> sheet = load("s.dat");
    // The Ptr reference keeps the sprite alive after its sheet is released.
    kept = sheet->getSprite("GREEN");
    EXPECT_EQ(kept->getSheet(), sheet.ptr());
  }
  // The sheet is gone; the sprite knows it and keeps the image alive.
  EXPECT_EQ(kept->getSheet(), nullptr);
  EXPECT_EQ(context->liveImages, 1);
  // GREEN's pivot is (16, 16), so a draw at (50, 60) starts at (34, 44).
  kept->draw(context, 50.f, 60.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
  ASSERT_EQ(context->calls.size(), 1u);
  EXPECT_FLOAT_EQ(context->calls[0].x, 34.f);
  EXPECT_FLOAT_EQ(context->calls[0].y, 44.f);
  // Dropping the last sprite reference also releases the image it held.
  kept = nullptr;
  EXPECT_EQ(context->liveImages, 0);
}

}  // namespace
