// The asset manager's registries, keys, sprite names, load queue, texts, fonts and number drawing, over files of
// the independent writer and a context that records what is drawn.
#include <game/BitmapFont.h>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "RecordingContext.h"
#include "ResourcesTestSupport.h"
#include "ToolkitTestSupport.h"

using game::Anchor;
using game::Resources;
using lang::Ptr;
using toolkittest::message;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  Ptr<RecordingContext> context = new RecordingContext();
  Ptr<Resources> res;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(toolkittest::python(dir, toolkittest::assetFiles()));
    res = new Resources(context);
    res->setPath(dir.path().c_str());
  }

  /// How many images the context has created so far.
  size_t imagesRead() const { return context->created.size(); }
  /// The draw calls recorded since the last call, cleared.
  std::vector<toolkittest::DrawCall> takeCalls() {
    std::vector<toolkittest::DrawCall> calls;
    calls.swap(context->calls);
    return calls;
  }
};

TEST_F(ResourcesTest, SheetsAreKeyedByBaseNameAndTheirSpritesByName) {
  game::SpriteSheet* first = res->createSpriteSheet("a/X.dat", false);
  ASSERT_TRUE(first);
  EXPECT_EQ(res->getSpriteSheet("X"), first);
  EXPECT_EQ(res->getSpriteWidth("S1"), 10);
  EXPECT_EQ(res->getSpritePivotY("S1"), 5);
  EXPECT_EQ(res->findSpriteSheet("S1"), first);
  EXPECT_EQ(res->getSpriteEntry("S1").ownerKey, "X");
  EXPECT_EQ(res->getSpriteEntry("S1").kind, Resources::ENTRY_SPRITE);
  EXPECT_EQ(res->getSpriteEntry("NOPE").kind, Resources::ENTRY_NONE);

  // Without reload the key answers the first sheet and nothing is read.
  const size_t read = imagesRead();
  EXPECT_EQ(res->createSpriteSheet("b/X.dat", false), first);
  EXPECT_EQ(imagesRead(), read);

  // With reload the other file replaces it: its names come, the names it lacks go.
  game::SpriteSheet* second = res->createSpriteSheet("b/X.dat", true);
  EXPECT_NE(second, first);
  EXPECT_EQ(res->getSpriteSheet("X"), second);
  EXPECT_EQ(res->getSpriteWidth("S1"), 30);
  EXPECT_TRUE(res->getSprite("ONLY_B"));
  EXPECT_FALSE(res->getSprite("ONLY_A"));
  EXPECT_FALSE(res->getSprite("S2"));

  EXPECT_EQ(Resources::keyOf("images/a.b.dat"), "a.b");
  EXPECT_EQ(Resources::keyOf("A.png"), "A");
}

TEST_F(ResourcesTest, ANameOfTwoSheetsAnswersTheLastAndGoesWithEither) {
  struct Case {
    const char* released;
  };
  for (const Case& c : {Case{"a/X.dat"}, Case{"Y"}}) {
    SCOPED_TRACE(c.released);
    res = new Resources(context);
    res->setPath(dir.path().c_str());
    res->createSpriteSheet("a/X.dat", false);
    game::SpriteSheet* y = res->createSpriteSheet("Y.dat", false);
    EXPECT_EQ(res->getSpriteWidth("S1"), 40);
    EXPECT_EQ(res->findSpriteSheet("S1"), y);
    res->releaseSpriteSheet(c.released);
    EXPECT_FALSE(res->getSprite("S1")) << "removed although the other sheet still has it";
    EXPECT_EQ(res->getSpriteWidth("S1"), 0);
  }
}

TEST_F(ResourcesTest, ReleasesReduceTheArgumentToItsKey) {
  struct Case {
    const char* created;
    const char* released;
    bool gone;
  };
  const Case cases[] = {
      {"a/X.dat", "X", true},        // the key
      {"a/X.dat", "a/X.dat", true},  // the file
      {"a/X.dat", "X.png", true},    // another file of the key
      {"a/X.dat", "Z", false},       // a key not registered
      {"a.b.dat", "a.b", false},     // reduced again to "a"
      {"a.b.dat", "a.b.dat", true},  // reduced to "a.b"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.created) + " released as " + c.released);
    res = new Resources(context);
    res->setPath(dir.path().c_str());
    res->createSpriteSheet(c.created, false);
    const lang::String key = Resources::keyOf(c.created);
    res->releaseSpriteSheet(c.released);
    EXPECT_EQ(res->getSpriteSheet(key) == nullptr, c.gone);
    EXPECT_EQ(res->getSprite(c.created[0] == 'a' && c.created[1] == '/' ? "S1" : "DOT") == nullptr, c.gone);
  }
}

TEST_F(ResourcesTest, TwoProfilesOfOneBaseNameShareTheKeyUntilBothAreReleased) {
  game::SpriteSheet* hd = res->createSpriteSheet("a/X.dat", false);
  EXPECT_EQ(res->createSpriteSheet("b/X.dat", false), hd);
  // One profile let go: the other still needs the key, which keeps its sheet and names.
  res->releaseSpriteSheet("a/X.dat");
  EXPECT_EQ(res->getSpriteSheet("X"), hd);
  EXPECT_TRUE(res->getSprite("S1"));
  res->releaseSpriteSheet("b/X.dat");
  EXPECT_FALSE(res->getSpriteSheet("X"));
  EXPECT_FALSE(res->getSprite("S1"));

  // One file created twice is released by one release; the bare key releases every profile at once.
  res->createSpriteSheet("a/X.dat", false);
  res->createSpriteSheet("a/X.dat", false);
  res->releaseSpriteSheet("a/X.dat");
  EXPECT_FALSE(res->getSpriteSheet("X"));
  res->createSpriteSheet("a/X.dat", false);
  res->createSpriteSheet("b/X.dat", false);
  res->releaseSpriteSheet("X");
  EXPECT_FALSE(res->getSpriteSheet("X"));

  // The same holds for fonts and text sets; one file under two spellings is one file.
  std::filesystem::copy_file(dir / "T.dat", dir / "a/T.dat");
  res->createTextGroupSet("T.dat", false);
  res->createTextGroupSet("a/T.dat", false);
  res->releaseTextGroupSet("./T.dat");
  EXPECT_TRUE(res->getTextGroupSet("T"));
  res->releaseTextGroupSet("a/../a/T.dat");
  EXPECT_FALSE(res->getTextGroupSet("T"));
}

TEST_F(ResourcesTest, CompositeSetsResolveTheirPartsThroughRegisteredSheets) {
  EXPECT_THROW(res->createCompoSpriteSet("C.dat", false), lang::Exception);
  EXPECT_FALSE(res->getCompoSpriteSet("C"));
  EXPECT_FALSE(res->getCompoSprite("PAIR"));

  res->createSpriteSheet("a/X.dat", false);
  game::CompoSpriteSet* set = res->createCompoSpriteSet("C.dat", false);
  ASSERT_TRUE(set);
  game::CompoSprite* pair = res->getCompoSprite("PAIR");
  ASSERT_TRUE(pair);
  EXPECT_EQ(res->findCompoSpriteSet("PAIR"), set);
  EXPECT_FALSE(res->getSprite("PAIR"));
  EXPECT_FALSE(res->findSpriteSheet("PAIR"));
  EXPECT_FALSE(res->getCompoSprite("S1"));
  EXPECT_FALSE(res->findCompoSpriteSet("S1"));
  EXPECT_EQ(res->getSpriteWidth("PAIR"), pair->getWidth());
  EXPECT_EQ(res->getSpritePivotX("PAIR"), pair->getPivotX());

  // Scaled drawing of a composite draws it at its own size; of a sprite, stretched; unknown names draw nothing.
  takeCalls();
  res->drawSprite("PAIR", 100.f, 100.f, 500.f, 500.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
  std::vector<toolkittest::DrawCall> calls = takeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FLOAT_EQ(calls[0].w, 10.f);
  EXPECT_FLOAT_EQ(calls[1].w, 20.f);
  res->drawSprite("S2", 100.f, 100.f, 64.f, 32.f, Anchor());
  calls = takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0].w, 64.f);
  EXPECT_FLOAT_EQ(calls[0].h, 32.f);
  res->drawSprite("NOPE", 0.f, 0.f, Anchor());
  res->drawSprite("NOPE", 0.f, 0.f, 5.f, 5.f, Anchor());
  EXPECT_TRUE(takeCalls().empty());

  res->releaseCompoSpriteSet("C.dat");
  EXPECT_FALSE(res->getCompoSprite("PAIR"));
  EXPECT_TRUE(res->getSprite("S1"));
}

TEST_F(ResourcesTest, ExistingObjectsAreAddedUnderTheKeyAsGiven) {
  Ptr<gr::Image> image = context->createImage(4, 4, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr);
  Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
  sheet->createSprite("MADE", 0, 0, 4, 4, 2, 2);
  res->addSpriteSheet("made/by.hand", sheet);
  EXPECT_EQ(res->getSpriteSheet("made/by.hand"), sheet.ptr());
  EXPECT_EQ(res->findSpriteSheet("MADE"), sheet.ptr());

  Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet();
  Ptr<game::CompoSprite> compo = new game::CompoSprite();
  compo->addSprite(0, "MADE", 0.f, 0.f, sheet->getSprite("MADE"));
  set->add("FIGURE", compo);
  res->addCompoSpriteSet("figures", set);
  EXPECT_EQ(res->getCompoSprite("FIGURE"), compo.ptr());
  EXPECT_EQ(res->getSpriteWidth("FIGURE"), 4);

  // Another sheet under the same key takes the names of the first away.
  Ptr<game::SpriteSheet> other = new game::SpriteSheet(sheet->getImage());
  other->createSprite("OTHER", 0, 0, 1, 1, 0, 0);
  res->addSpriteSheet("made/by.hand", other);
  EXPECT_FALSE(res->getSprite("MADE"));
  EXPECT_TRUE(res->getSprite("OTHER"));
}

// The queue: what the calls leave pending, and what performing it registers.
struct QueueOp {
  int kind;
  const char* file;
  const char* key;
};

struct QueueCase {
  const char* name;
  std::vector<QueueOp> ops;
  /// The pending entries afterwards: kind, file and key.
  std::vector<QueueOp> pending;
  /// The sheet X's width of S1 once all is loaded (0: not loaded); -1 when the first load throws.
  int s1Width;
};

void queueOp(Resources& res, const QueueOp& op) {
  switch (op.kind) {
    case Resources::QUEUE_SPRITESHEET:
      return res.queueCreateSpriteSheet(op.file);
    case Resources::QUEUE_COMPOSPRITESET:
      return res.queueCreateCompoSpriteSet(op.file);
    case Resources::QUEUE_BITMAPFONT:
      return res.queueCreateBitmapFont(op.file);
    case Resources::QUEUE_SYSTEMFONT:
      return res.queueCreateSystemFont(op.file);
    case Resources::QUEUE_TEXTGROUPSET:
      return res.queueCreateTextGroupSet(op.file);
    default:
      return res.queueCreateAudio(op.file, op.key);
  }
}

TEST_F(ResourcesTest, TheQueueDropsRepeatsAndLoadsFirstInFirstOut) {
  const int SHEET = Resources::QUEUE_SPRITESHEET, COMPO = Resources::QUEUE_COMPOSPRITESET,
            FONT = Resources::QUEUE_BITMAPFONT, SYSFONT = Resources::QUEUE_SYSTEMFONT,
            TEXTS = Resources::QUEUE_TEXTGROUPSET, AUDIO = Resources::QUEUE_AUDIO;
  const QueueCase cases[] = {
      {"a sheet queued twice is one entry",
       {{SHEET, "a/X.dat", ""}, {SHEET, "a/X.dat", ""}},
       {{SHEET, "a/X.dat", ""}},
       10},
      {"the kind is not compared: the first queued stays",
       {{SHEET, "a/X.dat", ""}, {COMPO, "a/X.dat", ""}},
       {{SHEET, "a/X.dat", ""}},
       10},
      {"two paths of one key are two entries; the first wins when loaded",
       {{SHEET, "a/X.dat", ""}, {SHEET, "b/X.dat", ""}},
       {{SHEET, "a/X.dat", ""}, {SHEET, "b/X.dat", ""}},
       10},
      {"every kind, in the order queued",
       {{TEXTS, "T.dat", ""},
        {SHEET, "a/X.dat", ""},
        {COMPO, "C.dat", ""},
        {FONT, "F.dat", ""},
        {SYSFONT, "Sys.ttf", ""}},
       {{TEXTS, "T.dat", ""},
        {SHEET, "a/X.dat", ""},
        {COMPO, "C.dat", ""},
        {FONT, "F.dat", ""},
        {SYSFONT, "Sys.ttf", ""}},
       10},
      {"sounds are told apart by key, not by file",
       {{AUDIO, "s.wav", "k"}, {AUDIO, "t.wav", "k"}, {AUDIO, "s.wav", "k2"}},
       {{AUDIO, "s.wav", "k"}, {AUDIO, "s.wav", "k2"}},
       0},
      {"a composite set queued before its sheet fails",
       {{COMPO, "C.dat", ""}, {SHEET, "a/X.dat", ""}},
       {{COMPO, "C.dat", ""}, {SHEET, "a/X.dat", ""}},
       -1},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.name);
    res = new Resources(context);
    res->setPath(dir.path().c_str());
    for (const QueueOp& op : c.ops) queueOp(*res, op);
    ASSERT_EQ(res->queueSize(), int(c.pending.size()));
    for (size_t i = 0; i < c.pending.size(); ++i) {
      EXPECT_EQ(res->getQueue()[int(i)].kind, c.pending[i].kind) << i;
      EXPECT_EQ(res->getQueue()[int(i)].file, c.pending[i].file) << i;
      EXPECT_EQ(res->getQueue()[int(i)].key, c.pending[i].key) << i;
    }
    if (c.pending[0].kind == AUDIO) {
      // Without an output a queued sound fails when it is performed, and is gone from the queue.
      EXPECT_THROW(res->loadQueued(), lang::Exception);
      EXPECT_EQ(res->queueSize(), int(c.pending.size()) - 1);
      continue;
    }
    if (c.s1Width < 0) {
      EXPECT_THROW(res->loadAllQueued(), lang::Exception);
      EXPECT_EQ(res->queueSize(), int(c.pending.size()) - 1) << "the failed entry is gone, the rest stays";
      res->loadAllQueued();
      EXPECT_EQ(res->queueSize(), 0);
      EXPECT_TRUE(res->getSpriteSheet("X"));
      continue;
    }
    // One entry per call, first in first out.
    for (size_t i = 0; i < c.pending.size(); ++i) {
      res->loadQueued();
      EXPECT_EQ(res->queueSize(), int(c.pending.size() - i - 1));
      const lang::String key = Resources::keyOf(c.pending[i].file);
      switch (c.pending[i].kind) {
        case Resources::QUEUE_SPRITESHEET:
          EXPECT_TRUE(res->getSpriteSheet(key));
          break;
        case Resources::QUEUE_COMPOSPRITESET:
          EXPECT_TRUE(res->getCompoSpriteSet(key));
          break;
        case Resources::QUEUE_BITMAPFONT:
          EXPECT_TRUE(res->getFontByKey(key));
          break;
        case Resources::QUEUE_SYSTEMFONT:
          EXPECT_FALSE(res->getFontByKey(key)) << "a system font registers nothing";
          break;
        case Resources::QUEUE_TEXTGROUPSET:
          ASSERT_TRUE(res->getTextGroupSet(key));
          EXPECT_EQ(res->getTextGroupSet(key)->getLocales().size(), 2);
          break;
      }
    }
    res->loadQueued();  // on an empty queue: nothing
    EXPECT_EQ(res->getSpriteWidth("S1"), c.s1Width);
  }
}

TEST_F(ResourcesTest, WhatIsStillHeldDrawsAfterReleaseAndReload) {
  res->createSpriteSheet("a/X.dat", false);
  res->createCompoSpriteSet("C.dat", false);
  res->createBitmapFont("F.dat", false);
  res->useFont("F");
  Ptr<game::Sprite> sprite = res->getSprite("S2");
  Ptr<game::CompoSprite> pair = res->getCompoSprite("PAIR");
  const gr::Image* oldImage = sprite->getImage();
  ASSERT_TRUE(sprite && pair);

  // Reload the sheet from the other profile, release the set and the font: the references held still draw with
  // the first image, the current font still draws, and the names resolve to the new sheet.
  res->createSpriteSheet("b/X.dat", true);
  res->releaseCompoSpriteSet("C");
  res->releaseFont("F.dat");
  EXPECT_FALSE(res->getFontByKey("F"));
  ASSERT_TRUE(res->getFont());
  EXPECT_EQ(res->getFontName(), "F");
  takeCalls();
  sprite->draw(context, 10.f, 10.f, Anchor());
  pair->draw(context, 50.f, 50.f, Anchor());
  res->drawNumber(42.f, 0, 0.f, 0.f, Anchor());
  std::vector<toolkittest::DrawCall> calls = takeCalls();
  ASSERT_EQ(calls.size(), 1u + 2u + 2u);
  EXPECT_EQ(calls[0].image, oldImage);
  EXPECT_EQ(calls[1].image, oldImage);
  EXPECT_EQ(calls[2].image, oldImage);
  res->drawSprite("S1", 0.f, 0.f, Anchor());
  calls = takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].image, oldImage);
  EXPECT_FLOAT_EQ(calls[0].w, 30.f);

  // Letting go of the last references frees the first sheet's image: the sheet of b, its image and the font's
  // image are what is left.
  sprite = nullptr;
  pair = nullptr;
  res->releaseSpriteSheet("X");
  res->useFont("none");  // unregistered: the released font stays current
  EXPECT_TRUE(res->getFont());
  res = nullptr;
  EXPECT_EQ(context->liveImages, 0);
}

TEST_F(ResourcesTest, TextsComeFromTheLoadedGroupOfTheCurrentLocale) {
  EXPECT_EQ(res->getString("T", "HELLO"), "HELLO") << "no set under the key: the id itself";
  game::TextGroupSet* set = res->createTextGroupSet("T.dat", false);
  ASSERT_TRUE(set);
  EXPECT_EQ(res->getLocale(), "en_EN");
  EXPECT_THROW(res->getString("T", "HELLO"), lang::Exception) << "no group loaded";

  res->loadLocale("T", "en_EN");
  EXPECT_EQ(res->getString("T", "HELLO"), "Hello");
  EXPECT_EQ(res->getString("T", "UNKNOWN"), "UNKNOWN");

  res->useLocale("fi_FI");
  try {
    res->getString("T", "HELLO");
    ADD_FAILURE() << "fi_FI is not loaded";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Trying to get TextGroup for language which is not loaded. Language: \"fi_FI\"");
  }
  // Loading a locale keeps the current locale and drops every other group of the set.
  res->loadLocale("T", "fi_FI");
  EXPECT_EQ(res->getLocale(), "fi_FI");
  EXPECT_EQ(res->getString("T", "BYE"), "Moi");
  res->useLocale("en_EN");
  EXPECT_THROW(res->getString("T", "HELLO"), lang::Exception);

  // A locale the file lacks leaves no group loaded.
  res->loadLocale("T", "en_EN");
  EXPECT_THROW(res->loadLocale("T", "sv_SE"), lang::Exception);
  EXPECT_THROW(res->getString("T", "HELLO"), lang::Exception);
  res->loadLocale("T", "ALL");
  EXPECT_EQ(res->getString("T", "HELLO"), "Hello");
  res->loadLocale("nothing", "en_EN");  // no such set: nothing

  // A reloaded set has no group until a locale is loaded again.
  res->createTextGroupSet("T.dat", true);
  EXPECT_THROW(res->getString("T", "HELLO"), lang::Exception);
}

TEST_F(ResourcesTest, TextOperationsNeedACurrentFont) {
  const std::vector<toolkittest::Failure> cases = {
      {"No font is set while trying to get string width", [](Resources& r) { r.getStringWidth("A", 0, 1); }},
      {"No font is set while trying to get font height!", [](Resources& r) { r.getFontHeight(); }},
      {"No font is set while trying to get font leading", [](Resources& r) { r.getFontLeading(); }},
      {"No font is set while trying to get font tracking", [](Resources& r) { r.getFontTracking(); }},
      {"No font is set while trying to get font max ascending", [](Resources& r) { r.getFontMaxAscending(); }},
      {"No font is set while trying to get font max descending", [](Resources& r) { r.getFontMaxDescending(); }},
      {"No font is set while trying to draw string",
       [](Resources& r) { r.drawString("T", "HELLO", 0.f, 0.f, Anchor()); }},
      {"No font is set while trying to draw string",
       [](Resources& r) { r.drawString("T", "HELLO", 0, 2, 0.f, 0.f, Anchor()); }},
      {"No font is set while trying to draw string", [](Resources& r) { r.drawNumber(1.f, 2, 0.f, 0.f, Anchor()); }},
  };
  res->createBitmapFont("F.dat", false);
  res->useFont("Missing");
  toolkittest::expectFailures(*res, cases);

  res->useFont("F");
  EXPECT_EQ(res->getFontName(), "F");
  EXPECT_EQ(res->getFontMaxAscending(), 10);
  EXPECT_EQ(res->getFontMaxDescending(), 2);
  EXPECT_EQ(res->getFontHeight(), 12);
  EXPECT_EQ(res->getFontLeading(), 3);
  EXPECT_EQ(res->getFontTracking(), 1);
  EXPECT_EQ(res->getStringWidth("ABAB", 1, 2), 8 + 1 + 8);
  res->useFont("Missing");
  EXPECT_EQ(res->getFontName(), "F") << "an unknown key keeps the font";

  // A string drawn from a text id: the looked-up text, the second form only its range.
  res->createTextGroupSet("T.dat", false);
  res->loadLocale("T", "en_EN");
  Ptr<game::TextGroupSet> keep = res->getTextGroupSet("T");
  takeCalls();
  res->drawString("", "ABBA", 0.f, 0.f, Anchor());
  EXPECT_EQ(takeCalls().size(), 4u);
  res->drawString("", "ABBA", 1, 2, 0.f, 0.f, Anchor());
  EXPECT_EQ(takeCalls().size(), 2u);
  res->drawString("T", "BYE", 0.f, 0.f, Anchor());  // "Bye": only B has a glyph
  EXPECT_EQ(takeCalls().size(), 1u);
}

TEST_F(ResourcesTest, NumbersAreFormattedWithinTheirBuffer) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {2.9f, 0, "2"},
      {-2.9f, -1, "-2"},
      {2.5f, 2, "2.50"},
      {0.125f, 9, "0.125000000"},
      {3e9f, 0, "2147483647"},
      {-3e9f, 0, "-2147483648"},
      {std::nanf(""), 0, "0"},
      {inf, 0, "2147483647"},
      {-3.4e38f, 9, "-339999995214436424907732413799364296704.000000000"},
      {inf, 3, "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resources::formatNumber(c.value, c.decimals), c.text) << c.text;

  try {
    res->drawNumber(1.f, 10, 0.f, 0.f, Anchor());
    ADD_FAILURE() << "10 decimals";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "drawNumber supports only digits up to 9, trying to use 10");
  }
  // Drawn as text in the current font: one glyph per character.
  res->createBitmapFont("F.dat", false);
  res->useFont("F");
  takeCalls();
  res->drawNumber(-3.4e38f, 9, 0.f, 0.f, Anchor());
  EXPECT_EQ(takeCalls().size(), 50u);
  res->drawNumber(-12.5f, 1, 0.f, 0.f, Anchor());
  EXPECT_EQ(takeCalls().size(), 5u);
}

TEST_F(ResourcesTest, TheClipRectangleIsStoredAsGivenAndSetOnTheRenderState) {
  EXPECT_EQ(res->getClipRect(), gr::Rect(-10000, -10000, 10000, 10000));
  const gr::Rect backwards(100, 50, 20, 10);
  res->setClipRect(backwards);
  EXPECT_EQ(res->getClipRect(), backwards);
  EXPECT_EQ(context->getRenderState2D().clipRect, backwards);
}

TEST_F(ResourcesTest, FailedReadsLeaveTheRegistriesAsTheyWere) {
  res->createSpriteSheet("a/X.dat", false);
  std::filesystem::create_directories(dir / "broken");
  toolkittest::writeFile(dir / "broken/X.dat", "QXVF");
  EXPECT_THROW(res->createSpriteSheet("broken/X.dat", true), lang::Exception);
  EXPECT_EQ(res->getSpriteWidth("S1"), 10);
  EXPECT_THROW(res->createSpriteSheet("missing.dat", false), lang::Exception);
  EXPECT_FALSE(res->getSpriteSheet("missing"));
  EXPECT_THROW(res->createBitmapFont("missing.dat", false), lang::Exception);
  EXPECT_FALSE(res->getFontByKey("missing"));
  // A text set whose locale list cannot be read stays registered, with no locales.
  EXPECT_THROW(res->createTextGroupSet("missing.dat", false), lang::Exception);
  ASSERT_TRUE(res->getTextGroupSet("missing"));
  EXPECT_EQ(res->getTextGroupSet("missing")->getLocales().size(), 0);
  EXPECT_EQ(res->createSystemFont("any.ttf", false), nullptr);
}

}  // namespace
