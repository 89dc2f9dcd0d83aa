// The asset-profile handler: requirement tables added under a profile selector, and the scripts' command
// sequences (load, queueload and loadqueued, release, delayrelease, reload) checked against the asset
// manager's registry and load queue. The sheets and the compo set are written by the toolkit tests'
// independent writer (Python's struct module), in two profiles: images/hd and images/sd.

#include <DynamicHandler.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <lua/LuaState.h>
#include <shell/LogCapture.h>
#include <toolkit/ToolkitTestSupport.h>

#include "UiTestSupport.h"

namespace {

using shelltest::LogCapture;

class DynamicHandlerTest : public ::testing::Test {
 protected:
  toolkittest::ScratchDir dir;
  uitest::DrawRecorder context;
  lang::Ptr<lua::LuaState> state{new lua::LuaState};
  lang::Ptr<game::Resources> resources{new game::Resources(&context)};
  lang::Ptr<DynamicHandler> handler;

  void SetUp() override {
    // Sheets a (sprite A1: 8 wide in hd, 4 wide in sd), b (B1) and c (C1); the compo set x (X, made of B1).
    ASSERT_NO_FATAL_FAILURE(toolkittest::python(dir, R"(
def sheet(path, image, sprite, size):
    png(os.path.join(os.path.dirname(path), image), size, size, lambda x, y: (255, 255, 255, 255))
    write(path, container(sprt(image, [(sprite, 0, 0, size, size, 0, 0)])))
sheet('images/hd/a.dat', 'a.png', 'A1', 8)
sheet('images/sd/a.dat', 'a.png', 'A1', 4)
sheet('images/hd/b.dat', 'b.png', 'B1', 8)
sheet('images/hd/c.dat', 'c.png', 'C1', 8)
write('images/hd/x.dat', container(comp([('X', [('B1', 0, 0)], [])])))
)"));
    resources->setPath(dir.path().c_str());
    handler = new DynamicHandler(*state, *resources, "images");
    state->globals().setTable("assets", *handler);
    lua("assets.setselector(function(name) return 'hd' end)");
    LogCapture::clear();
  }
  void TearDown() override { handler = nullptr; }

  void lua(const std::string& text) { state->compile(text.c_str(), int(text.size()), "test", nullptr); }
  std::string eval(const std::string& expression) {
    lua("result = tostring(" + expression + ")");
    return state->globals().getString("result").c_str();
  }
  std::string luaError(const std::string& text) {
    try {
      lua(text);
    } catch (const lang::Throwable& e) {
      return testsupport::messageOf(e);
    }
    return "";
  }

  /// The sheet registered under the key, or null.
  game::SpriteSheet* sheet(const char* key) { return resources->getSpriteSheet(key); }
  /// Which of the sheets a, b, c and the compo set x are registered, as a text like "a b".
  std::string loaded() {
    std::string text;
    for (const char* key : {"a", "b", "c"})
      if (sheet(key)) text += std::string(text.empty() ? "" : " ") + key;
    if (resources->getCompoSpriteSet("x")) text += std::string(text.empty() ? "" : " ") + "x";
    return text;
  }
  int count(const std::string& path) { return handler->assets.get(path.c_str()).count; }
  /// The id's requirements as "path:type" texts.
  std::vector<std::string> requirements(const char* id) {
    std::vector<std::string> result;
    for (const DynamicHandler::Sheet& s : handler->requirements.get(id))
      result.push_back(std::string(s.path.c_str()) + ":" + std::to_string(s.type));
    return result;
  }
};

TEST_F(DynamicHandlerTest, RequirementsAreStoredWithTheProfileTheSelectorAnswersWhenTheyAreAdded) {
  lua("calls = 0 assets.setselector(function(name) calls = calls + 1 return 'hd' end)");
  lua("assets.addreq{menu = {sheets = {'a', 'b.dat'}}}");
  EXPECT_EQ(requirements("menu"), (std::vector<std::string>{"images/hd/a.dat:1", "images/hd/b.dat:1"}));
  EXPECT_EQ(eval("calls"), "2");
  // The selector is asked when the requirement is added, not when it is loaded.
  lua("assets.setselector(function(name) calls = calls + 1 return 'sd' end) assets.load('menu')");
  EXPECT_EQ(eval("calls"), "2");
  EXPECT_EQ(requirements("menu")[0], "images/hd/a.dat:1");
  // Sheets before compo sets, then by path; whatever the order of the table.
  lua("assets.addreq{mixed = {compos = {'x'}, sheets = {'y', 'ab', 'a'}}}");
  EXPECT_EQ(requirements("mixed"), (std::vector<std::string>{"images/sd/a.dat:1", "images/sd/ab.dat:1",
                                                             "images/sd/y.dat:1", "images/sd/x.dat:2"}));
  // A second addreq for an id adds to it.
  lua("assets.addreq{menu = {compos = {'x'}}}");
  EXPECT_EQ(requirements("menu").size(), 3u);
  // Names straight in an id table take the kind of no sub-table; straight in the root, the empty id.
  lua("assets.addreq{direct = {'c'}}");
  EXPECT_EQ(requirements("direct"), (std::vector<std::string>{"images/sd/c.dat:0"}));
  lua("assets.addreq{'c'}");
  EXPECT_EQ(requirements(""), (std::vector<std::string>{"images/sd/c.dat:0"}));
  // An empty profile leaves two slashes.
  lua("assets.setselector(function(name) return '' end) assets.addreq{bare = {sheets = {'a'}}}");
  EXPECT_EQ(requirements("bare")[0], "images//a.dat:1");
}

TEST_F(DynamicHandlerTest, RequirementTablesOfAnyOtherShapeAreRefused) {
  struct Case {
    const char* table;
    const char* message;
  };
  const Case cases[] = {
      {"{menu = {sheets = {{'a'}}}}", "Invalid requirement table syntax"},
      {"{menu = {sheets = 'a'}}", "Invalid requirement table syntax"},
      {"{menu = {sheets = {1}}}", "Invalid requirement table syntax"},
      {"{menu = {sheets = {true}}}", "Invalid requirement table syntax"},
      {"{menu = 5}", "Invalid requirement table syntax"},
      {"{menu = {other = {'a'}}}",
       "Invalid sprite sheet type in dynamic asset profile: menu.other\nShould be 'sheets' or 'compos'"},
      {"{[1] = {sheets = {'a'}}}", "Invalid requirement id in dynamic asset profile, should be a string"},
      {"{[''] = {sheets = {'a'}}}", "Invalid requirement id in dynamic asset profile, should be a string"},
      {"'menu'", "Excepted type TABLE at stack position 1"},
  };
  for (const Case& c : cases) {
    const std::string error = luaError(std::string("assets.addreq(") + c.table + ")");
    EXPECT_NE(error.find(c.message), std::string::npos) << c.table << ": " << error;
  }
  // What was added before the fault stays; the arrays are not sorted yet.
  luaError("assets.addreq{part = {sheets = {'b', 'a', {'nested'}}}}");
  EXPECT_EQ(requirements("part"), (std::vector<std::string>{"images/hd/b.dat:1", "images/hd/a.dat:1"}));

  // The selector: a function that answers a string.
  EXPECT_NE(luaError("assets.setselector('hd')").find("Excepted type FUNCTION at stack position 1"), std::string::npos);
  lua("assets.setselector(function(name) return 5 end)");
  EXPECT_NE(luaError("assets.addreq{menu = {sheets = {'a'}}}").find("Excepted type STRING"), std::string::npos);
  lua("assets.setselector(function(name) error('no profile for ' .. name) end)");
  EXPECT_NE(luaError("assets.addreq{menu = {sheets = {'a'}}}").find("no profile for a"), std::string::npos);
}

TEST_F(DynamicHandlerTest, WithoutASelectorNothingCanBeAdded) {
  DynamicHandler fresh(*state, *resources, "images");
  state->globals().setTable("fresh", fresh);
  EXPECT_NE(luaError("fresh.addreq{menu = {sheets = {'a'}}}").find("Excepted type FUNCTION"), std::string::npos);
  state->globals().remove("fresh");
}

TEST_F(DynamicHandlerTest, LoadedSheetsAreCountedAndReleasedWithTheirLastId) {
  lua("assets.addreq{menu = {sheets = {'a', 'b'}}, game = {sheets = {'b', 'c'}}}");
  lua("assets.load('menu')");
  EXPECT_EQ(loaded(), "a b");
  EXPECT_EQ(resources->queueSize(), 0);
  game::SpriteSheet* b = sheet("b");
  // Loading an id twice counts it once.
  lua("assets.load('menu')");
  EXPECT_EQ(count("images/hd/b.dat"), 1);
  // A shared sheet is counted per id and not loaded again.
  lua("assets.load('game')");
  EXPECT_EQ(loaded(), "a b c");
  EXPECT_EQ(count("images/hd/b.dat"), 2);
  EXPECT_EQ(sheet("b"), b);
  // Releasing one id keeps what the other needs; releasing twice releases once.
  lua("assets.release('menu')");
  EXPECT_EQ(loaded(), "b c");
  EXPECT_EQ(sheet("b"), b);
  lua("assets.release('menu')");
  EXPECT_EQ(count("images/hd/b.dat"), 1);
  lua("assets.release{'game'}");
  EXPECT_EQ(loaded(), "");
  EXPECT_EQ(count("images/hd/a.dat") + count("images/hd/b.dat") + count("images/hd/c.dat"), 0);
  // Every path ever made current stays known.
  EXPECT_EQ(handler->assets.size(), 3);
  EXPECT_EQ(handler->current.size(), 0);
}

TEST_F(DynamicHandlerTest, QueuedSheetsLoadAsManyAtATimeAsAsked) {
  lua("assets.addreq{three = {sheets = {'c', 'a', 'b'}}}");
  lua("assets.queueload('three')");
  EXPECT_EQ(loaded(), "");
  ASSERT_EQ(resources->queueSize(), 3);
  EXPECT_EQ(eval("assets.loadqueued(-2)"), "-2");
  EXPECT_EQ(eval("assets.loadqueued(0)"), "0");
  EXPECT_EQ(resources->queueSize(), 3);
  // First in, first out, in the order of the sorted requirements.
  EXPECT_EQ(eval("assets.loadqueued(1.9)"), "1");
  EXPECT_EQ(loaded(), "a");
  EXPECT_EQ(eval("assets.loadqueued(100)"), "2");
  EXPECT_EQ(loaded(), "a b c");
  EXPECT_EQ(eval("assets.loadqueued()"), "0");
  // Without a number, everything queued.
  lua("assets.release('three') assets.queueload('three')");
  EXPECT_EQ(eval("assets.loadqueued()"), "3");
  EXPECT_EQ(loaded(), "a b c");
  EXPECT_NE(luaError("assets.loadqueued('1')").find("Excepted type NUMBER at stack position 1"), std::string::npos);
}

TEST_F(DynamicHandlerTest, DelayedReleaseFreesUnusedSheetsBeforeTheNextLoadAndKeepsSharedOnes) {
  lua("assets.addreq{menu = {sheets = {'a', 'b'}}, game = {sheets = {'b', 'c'}}, broken = {sheets = {'b', "
      "'missing'}}}");
  lua("assets.load('menu')");
  game::SpriteSheet* b = sheet("b");
  lua("assets.delayrelease('menu')");
  EXPECT_EQ(loaded(), "a b");
  EXPECT_EQ(count("images/hd/a.dat"), 0);
  lua("assets.load('game')");
  EXPECT_EQ(loaded(), "b c");
  EXPECT_EQ(sheet("b"), b);

  // The unused sheets go before anything new loads: when the new load fails, they are gone already, and the
  // id that failed is current.
  lua("assets.release('game') assets.load('menu') assets.delayrelease('menu')");
  b = sheet("b");
  EXPECT_NE(luaError("assets.load('broken')").find("missing.dat"), std::string::npos);
  EXPECT_EQ(loaded(), "b");
  EXPECT_EQ(sheet("b"), b);
  EXPECT_TRUE(handler->current.containsKey("broken"));
  // queueload releases too, and loads nothing.
  lua("assets.release('broken') assets.load('menu') assets.delayrelease('menu') assets.queueload('game')");
  EXPECT_EQ(loaded(), "b");
  EXPECT_EQ(resources->queueSize(), 2);
}

TEST_F(DynamicHandlerTest, ReloadCreatesEveryKnownSheetAgain) {
  lua("assets.reload()");
  EXPECT_EQ(loaded(), "");
  lua("assets.addreq{menu = {sheets = {'a', 'b'}}, game = {sheets = {'c'}}}");
  lua("assets.load('menu')");
  game::SpriteSheet* a = sheet("a");
  lua("assets.reload()");
  EXPECT_EQ(loaded(), "a b");
  EXPECT_NE(sheet("a"), a);
  EXPECT_EQ(count("images/hd/a.dat"), 1);
  // A sheet left at 0 by a delayed release is loaded again, until the next load releases it.
  lua("assets.delayrelease('menu') assets.release('menu')");
  lua("assets.reload()");
  EXPECT_EQ(loaded(), "a b");
  lua("assets.load('game')");
  EXPECT_EQ(loaded(), "c");
}

TEST_F(DynamicHandlerTest, CompoSetsAreQueuedAfterTheSheetsOfTheirParts) {
  lua("assets.addreq{hud = {compos = {'x'}, sheets = {'b'}}}");
  lua("assets.queueload('hud')");
  const lang::Array<game::Resources::QueueEntry>& queue = resources->getQueue();
  ASSERT_EQ(queue.size(), 2);
  EXPECT_EQ(queue[0].kind, game::Resources::QUEUE_SPRITESHEET);
  EXPECT_EQ(queue[1].kind, game::Resources::QUEUE_COMPOSPRITESET);
  lua("assets.loadqueued()");
  EXPECT_EQ(loaded(), "b x");
  ASSERT_NE(resources->getCompoSprite("X"), nullptr);
  lua("assets.release('hud')");
  EXPECT_EQ(loaded(), "");
  EXPECT_EQ(resources->getCompoSprite("X"), nullptr);
}

TEST_F(DynamicHandlerTest, RequirementsAddedToACurrentIdAreCountedFromItsNextLoadOn) {
  lua("assets.addreq{menu = {sheets = {'a'}}, game = {sheets = {'b'}}}");
  lua("assets.load('menu') assets.load('game')");
  // menu now needs b too, which only game has counted.
  lua("assets.addreq{menu = {sheets = {'b'}}}");
  lua("assets.release('menu')");
  // b stays for game, and no count falls below 0.
  EXPECT_EQ(loaded(), "b");
  EXPECT_EQ(count("images/hd/b.dat"), 1);
  EXPECT_EQ(count("images/hd/a.dat"), 0);
  // Made current again, menu counts both.
  lua("assets.load('menu')");
  EXPECT_EQ(count("images/hd/b.dat"), 2);
  lua("assets.release('game')");
  EXPECT_EQ(loaded(), "a b");
  lua("assets.release('menu')");
  EXPECT_EQ(loaded(), "");
  EXPECT_EQ(count("images/hd/b.dat"), 0);
}

TEST_F(DynamicHandlerTest, TwoProfilesOfOneSheetShareItsRegistryEntryUntilBothAreReleased) {
  lua("assets.addreq{big = {sheets = {'a'}}}");
  lua("assets.setselector(function(name) return 'sd' end) assets.addreq{small = {sheets = {'a'}}}");
  lua("assets.load('big') assets.load('small')");
  EXPECT_EQ(handler->assets.size(), 2);
  EXPECT_EQ(count("images/hd/a.dat"), 1);
  EXPECT_EQ(count("images/sd/a.dat"), 1);
  // One entry, the one loaded first.
  ASSERT_NE(resources->getSprite("A1"), nullptr);
  EXPECT_EQ(resources->getSprite("A1")->getWidth(), 8);
  lua("assets.release('big')");
  EXPECT_EQ(loaded(), "a");
  lua("assets.release('small')");
  EXPECT_EQ(loaded(), "");
}

TEST_F(DynamicHandlerTest, IdsComeAsAStringOrATableAndUnknownOnesAreLogged) {
  lua("assets.addreq{menu = {sheets = {'a'}}, empty = {}}");
  lua("assets.load('nope')");
  EXPECT_TRUE(LogCapture::has("WARN: Asset requirements missing for nope"));
  EXPECT_EQ(handler->current.size(), 0);
  // A table's elements 1 to its size, in order; what is neither a string nor a number is the empty id.
  LogCapture::clear();
  lua("assets.load{'menu', 7, true}");
  EXPECT_EQ(loaded(), "a");
  EXPECT_TRUE(LogCapture::has("WARN: Asset requirements missing for 7"));
  EXPECT_TRUE(LogCapture::has("WARN: Asset requirements missing for "));
  EXPECT_NE(luaError("assets.load(5)").find("Excepted type TABLE at stack position 1"), std::string::npos);
  EXPECT_NE(luaError("assets.release()").find("Excepted type TABLE at stack position 1"), std::string::npos);
  // An id without sheets is valid: it becomes current and loads nothing.
  lua("assets.load('empty')");
  EXPECT_TRUE(handler->current.containsKey("empty"));
  EXPECT_EQ(resources->queueSize(), 0);
  LogCapture::clear();
  lua("assets.printloaded()");
  EXPECT_TRUE(LogCapture::has("INFO: Currently loaded:"));
  EXPECT_TRUE(LogCapture::has("INFO:   menu"));
  EXPECT_TRUE(LogCapture::has("INFO:   empty"));
}

TEST_F(DynamicHandlerTest, TheHandlerReleasesEverythingWhenItGoesAndItsSpritesStayUsable) {
  lua("assets.addreq{menu = {sheets = {'a', 'b'}}}");
  lua("assets.load('menu') assets.delayrelease('menu')");
  lang::Ptr<game::Sprite> kept = resources->getSprite("A1");
  ASSERT_TRUE(kept);
  handler = nullptr;
  EXPECT_EQ(loaded(), "");
  // A sprite someone kept still draws from its image.
  kept->draw(&context, 10, 10, game::Anchor());
  EXPECT_EQ(context.draws.size(), 1u);
  // The scripts' functions are disarmed.
  EXPECT_NE(luaError("assets.load('menu')").find("called after its native object was destroyed"), std::string::npos);
}

}  // namespace
