// The scripts' global "res": each function's argument forms, its answers and its errors, called from Lua text
// over the asset files of the independent writer and a context that records what is drawn.
#include <audio/AudioOutput.h>
#include <game/LauncherProvider.h>
#include <game/LuaResources.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <string>
#include <vector>

#include "RecordingContext.h"
#include "ResourcesTestSupport.h"
#include "ToolkitTestSupport.h"
#include "audio/AudioTestSupport.h"
#include "scripting/LuaStateTesting.h"

using game::LuaResources;
using game::Resources;
using lang::Ptr;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;

namespace {

// Each test runs over asset files that the Python helper writes into a scratch directory. A fresh
// binding is made over a recording context and its own Lua state, and the script's path is set to
// that directory, so relative names such as 'a/X.dat' are looked up there.
class LuaResourcesTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Records every draw as a DrawCall with its x, y, w and h. takeCalls hands these over.
  Ptr<RecordingContext> context = new RecordingContext();
  Ptr<lua::LuaState> state = new lua::LuaState();
  Ptr<LuaResources> binding;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(toolkittest::python(dir, toolkittest::assetFiles()));
    binding = new LuaResources(state, context);
    run("res.setPath('" + dir.path() + "')");
  }
  // The binding is released while the Lua state it was made over still exists, and the state goes
  // after it.
  void TearDown() override {
    binding = nullptr;
    state = nullptr;
  }

  // Dereferences getResources() without a check, so it is valid only while the binding is held.
  Resources& res() { return *binding->getResources(); }
  void run(const std::string& lua) { luatest::run(*state, lua); }
  /// The message of what the Lua text throws; a failure when it throws nothing.
  std::string error(const std::string& lua) {
    try {
      // ADD_FAILURE is non-fatal. The returned "" then also fails the callers' find checks.
      run(lua);
    } catch (const lang::Throwable& e) {
      return luatest::text(e);
    }
    ADD_FAILURE() << "no error from " << lua;
    return "";
  }
  /// The global's value as Lua prints it.
  std::string global(const char* name) {
    // The name is pasted into Lua text, so callers may pass an expression such as
    // "res.getLocale()". The result comes back in Lua's own formatting: for example, "10" for a
    // whole number and "true" for a boolean.
    run(std::string("__text = tostring(") + name + ")");
    return state->globals().getString("__text").c_str();
  }
  std::vector<toolkittest::DrawCall> takeCalls() {
    // Swapping leaves context->calls empty, so each later check sees only the calls made after
    // this one.
    std::vector<toolkittest::DrawCall> calls;
    calls.swap(context->calls);
    return calls;
  }
};

// Every value in res that is a function is counted. res.this must point back at the table itself.
// Before any loadLocale the locale is en_EN.
TEST_F(LuaResourcesTest, TheGlobalHoldsTheFortyFourFunctions) {
  run(R"(
    count = 0
    for name, value in pairs(res) do
      if type(value) == "function" then count = count + 1 end
    end
    same = res.this == res
  )");
  EXPECT_EQ(global("count"), "44");
  EXPECT_EQ(global("same"), "true");
  EXPECT_EQ(global("res.getLocale()"), "en_EN");
}

// The same call is checked with '.' and with ':'. With ':', res is passed as an extra first
// argument, and the expected numbers show that it is skipped.
TEST_F(LuaResourcesTest, SpritesAreDrawnByNameInEveryArgumentForm) {
  run("res.createSpriteSheet('a/X.dat')");
  // S1 is 10 x 10 with its pivot at (5, 5).
  struct Case {
    const char* call;
    float x, y, w, h;
  };
  // S1 is 10 x 10 with pivot (5, 5). By default the pivot is put on (100, 100), giving 95, 95.
  // 'BOTTOM' gives y = 100 - 10 = 90. 'LEFT' gives x = 100. A size is used only when both 64 and
  // 32 are given. With 'TOP', 'BOTTOM' the y of 90 shows that the later keyword wins.
  // drawCompoSprite also draws the plain sprite S1.
  const Case cases[] = {
      {"res.drawSprite('S1', 100, 100)", 95, 95, 10, 10},
      {"res:drawSprite('S1', 100, 100)", 95, 95, 10, 10},
      {"res.drawCompoSprite('S1', 100, 100)", 95, 95, 10, 10},
      {"res.drawSprite('S1', 100, 100, 'BOTTOM', 'HCENTER')", 95, 90, 10, 10},
      {"res:drawSprite('S1', 100, 100, 'BOTTOM', 'HCENTER')", 95, 90, 10, 10},
      {"res.drawSprite('S1', 100, 100, 'BOTTOM', 'HCENTER', 64, 32)", 95, 90, 64, 32},
      {"res:drawSprite('S1', 100, 100, 'BOTTOM', 'HCENTER', 64, 32)", 95, 90, 64, 32},
      {"res.drawSprite('S1', 100, 100, 'BOTTOM', 'HCENTER', 64)", 95, 90, 10, 10},
      {"res:drawSprite('S1', 100, 100, 'BOTTOM', 'HCENTER', 64)", 95, 90, 10, 10},
      {"res.drawSprite('S1', 100, 100, 'TOP', 'BOTTOM')", 95, 90, 10, 10},
      {"res.drawSprite('S1', 100, 100, 'LEFT')", 100, 95, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    run(c.call);
    const std::vector<toolkittest::DrawCall> calls = takeCalls();
    // ASSERT inside the loop stops at the first case that does not make exactly one draw call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].x, c.x);
    EXPECT_FLOAT_EQ(calls[0].y, c.y);
    EXPECT_FLOAT_EQ(calls[0].w, c.w);
    EXPECT_FLOAT_EQ(calls[0].h, c.h);
  }
  // An unknown sprite name draws nothing, in both forms, and raises no error.
  run("res.drawSprite('NOPE', 1, 2) res:drawSprite('NOPE', 1, 2, 'TOP', 'LEFT', 5, 5)");
  EXPECT_TRUE(takeCalls().empty());
}

TEST_F(LuaResourcesTest, AssetsAreCreatedReleasedAndMeasured) {
  // Only the boolean true reloads.
  run("res.createSpriteSheet('a/X.dat') res.createSpriteSheet('b/X.dat', 1) w1 = res.getSpriteBounds('S1')");
  // a/X.dat and b/X.dat both load as sheet X, where b's S1 is 30 wide. Creating it again with 1
  // keeps the loaded sheet, so S1 is still 10 wide.
  EXPECT_EQ(global("w1"), "10");
  run("res.createSpriteSheet('b/X.dat', 'yes') res.createSpriteSheet('b/X.dat', nil) w2 = res.getSpriteBounds('S1')");
  EXPECT_EQ(global("w2"), "10");
  // getSpriteBounds returns two values, the width and the height. Only true here replaced the
  // sheet with b's.
  run("res.createSpriteSheet('b/X.dat', true) w3, h3 = res.getSpriteBounds('S1')");
  EXPECT_EQ(global("w3"), "30");
  // a's sheet is reloaded so that the cases below see S1 at 10 x 10 and S2 at 20 x 10.
  run("res.createSpriteSheet('a/X.dat', true) res.createCompoSpriteSet('C.dat')");

  struct Case {
    const char* expression;
    const char* value;
  };
  // For composite bounds, a plain sprite gives (-pivotX, -pivotY, w - pivotX, h - pivotY): S1
  // gives -5 -5 5 5. Unknown names answer zeros rather than failing.
  const Case cases[] = {
      {"{res.getSpriteBounds('S2')}", "20 10"},
      {"{res:getSpriteBounds('S2')}", "20 10"},
      {"{res.getSpritePivot('S1')}", "5 5"},
      {"{res:getSpritePivot('S1')}", "5 5"},
      {"{res.getSpriteBounds('NOPE')}", "0 0"},
      {"{res.getCompoSpriteBounds('S1')}", "-5 -5 5 5"},
      {"{res:getCompoSpriteBounds('S1')}", "-5 -5 5 5"},
      {"{res.getCompoSpriteBounds('LONE')}", "-4 6 16 16"},
      {"{res.getCompoSpriteBounds('NOPE')}", "0 0 0 0"},
  };
  for (const Case& c : cases) {
    // Every return value is wrapped in a table and joined with spaces, so a multi-value answer
    // compares as one string.
    run(std::string("__t = ") + c.expression + " __s = table.concat(__t, ' ')");
    EXPECT_EQ(global("__s"), c.value) << c.expression;
  }
  // LONE's left bound of -4 is the negative of this pivot, as S1's -5 is of its pivot 5.
  Ptr<game::CompoSprite> lone = res().getCompoSprite("LONE");
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->getPivotX(), 4);

  // getCompoSpriteData returns one {name, x, y} entry for each part.
  run(R"(
    data = res.getCompoSpriteData('PAIR')
    parts = #data .. ':' .. data[1][1] .. ',' .. data[1][2] .. ',' .. data[1][3] .. ';' ..
            data[2][1] .. ',' .. data[2][2] .. ',' .. data[2][3]
  )");
  EXPECT_EQ(global("parts"), "2:S1,0,0;S2,10,0");

  // Both sets are released by the base name of their file, without the directory or the extension.
  run("res.releaseCompoSpriteSet('C') res.releaseSpriteSheet('X')");
  EXPECT_FALSE(res().getSpriteSheet("X"));
  EXPECT_FALSE(res().getCompoSpriteSet("C"));

  run("res.createBitmapFont('F.dat') res.createSystemFont('Sans.ttf', true) res.useFont('F')");
  EXPECT_EQ(res().getFontName(), "F");
  run("res.releaseFont('F')");
  EXPECT_FALSE(res().getFontByKey("F"));
  // The text group set is released by its file name 'T.dat', and the set 'T' must be gone
  // afterwards.
  run("res.createTextGroupSet('T.dat') res.releaseTextGroupSet('T.dat')");
  EXPECT_FALSE(res().getTextGroupSet("T"));
}

// Max ascending 10 plus max descending 2 gives the font height 12.
TEST_F(LuaResourcesTest, TextsAndFontMetrics) {
  run(R"(
    res.createBitmapFont('F.dat')
    res.createTextGroupSet('T.dat')
    res.loadLocale('T', 'fi_FI')
    res.useLocale('fi_FI')
    res.useFont('F')
    hello = res.getString('T', 'HELLO')
    missing = res.getString('nothing', 'HELLO')
    locale = res.getLocale()
    width = res.getStringWidth('AB0')
    metrics = table.concat({res.getFontMaxAscending(), res.getFontMaxDescending(), res.getFontLeading(),
                            res.getFontTracking(), res.getFontHeight()}, ' ')
  )");
  EXPECT_EQ(global("hello"), "Hei");
  // An unknown set key makes getString return the id itself.
  EXPECT_EQ(global("missing"), "HELLO");
  EXPECT_EQ(global("locale"), "fi_FI");
  EXPECT_EQ(global("width"), "26");
  EXPECT_EQ(global("metrics"), "10 2 3 1 12");

  // drawString: set key, id, x, y and up to two keywords; the text "Hei" has one glyph in the font (none of
  // H, e, i... but the id below is drawn as itself).
  takeCalls();
  // With the empty set key, the id 'AB' is drawn as its own text, one call per glyph. With no
  // keywords the first glyph lands at (100, 100).
  run("res.drawString('', 'AB', 100, 100)");
  std::vector<toolkittest::DrawCall> calls = takeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FLOAT_EQ(calls[0].x, 100.f);
  EXPECT_FLOAT_EQ(calls[0].y, 100.f);
  // 'BASELINE' lifts y by the max ascending: 100 - 10 = 90. 'RIGHT' moves the start left by the
  // string's width, 17 for 'AB', so the text ends at 100.
  run("res.drawString('', 'AB', 100, 100, 'BASELINE', 'RIGHT')");
  calls = takeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FLOAT_EQ(calls[0].x, 100.f - 17.f);
  EXPECT_FLOAT_EQ(calls[0].y, 90.f);
}

// x and y are truncated toward zero, and so are the sums x + w and y + h. Example: 0.9 + 10.5 =
// 11.4 gives 11. Then -5.5 + 3 = -2.5 gives -2, and 2 + (-10) = -8. Negative sizes are kept as
// they are and passed on to the context's render state.
TEST_F(LuaResourcesTest, TheClipRectangleTruncatesItsSums) {
  run("res.setClipRect(0.9, 0.9, 10.5, 10.5)");
  EXPECT_EQ(res().getClipRect(), gr::Rect(0, 0, 11, 11));
  run("res.setClipRect(-5.5, 2, 3, -10)");
  EXPECT_EQ(res().getClipRect(), gr::Rect(-5, 2, -2, -8));
  EXPECT_EQ(context->getRenderState2D().clipRect, gr::Rect(-5, 2, -2, -8));
}

// callStack marks the messages that must also carry the Lua call stack. Argument-type checks carry
// it. So do the composite-data and track-volume errors, unlike the other errors thrown inside the
// functions.
TEST_F(LuaResourcesTest, BadCallsFailWithAMessageAndNothingElse) {
  struct Case {
    const char* call;
    const char* message;
    bool callStack;
  };
  // A missing argument is reported as INVALID. A number is not accepted where a string is
  // expected, and the string '12' is not accepted as a number.
  const Case cases[] = {
      {"res.setPath(5)", "Excepted type STRING at stack position 1 but found NUMBER", true},
      {"res.createSpriteSheet()", "Excepted type STRING at stack position 1 but found INVALID", true},
      {"res.createAudioOutput(2, 16)", "Excepted type NUMBER at stack position 3", true},
      {"res.loadLocale('T')", "Excepted type STRING at stack position 2", true},
      {"res.drawSprite('S1', 1)", "Excepted type NUMBER at stack position 3", true},
      {"res.drawSprite('S1', 1, 2, 'MIDDLE')", "Invalid anchor: MIDDLE", false},
      {"res.drawSprite('S1', 1, 2, 3)", "Excepted type STRING at stack position 4 but found NUMBER", true},
      {"res.drawString('T', 'HELLO', 1, 2)", "No font is set while trying to draw string", false},
      {"res.playAudio(1)", "Excepted type STRING at stack position 1 but found NUMBER", true},
      {"res.playAudio('k')", "Trying to play audio clip but no audio output has been created", false},
      {"res.stopAudio('k')", "Trying to stop audio clip but no audio output has been created", false},
      {"res.stopAllAudio()", "Trying to stop all audio clips but no audio output has been created", false},
      {"res.createAudio('s.wav', 'k')", "Trying to create audio but no audio output has been created", false},
      {"res.startAudioOutput()", "Trying to start audio output but no audio output has been created", false},
      {"res.startAudioInput()", "Trying to start audio input but no audio input has been created", false},
      {"res.isAudioPlaying('12')", "Excepted type NUMBER at stack position 1 but found STRING", true},
      {"res.getCompoSpriteData('NOPE')", "Composite sprite \"NOPE\" is not loaded while trying to get its data", true},
      {"res.getCompoSpriteData('S1')", "Composite sprite \"S1\" is not loaded while trying to get its data", true},
      {"res.setTrackVolume(0.5, 1)", "Trying to set track volume but no audio output has been created", true},
      {"res.getTrackVolume(1)", "Trying to get track volume but no audio output has been created", true},
      {"res.getStringWidth('x')", "No font is set while trying to get string width", false},
      {"res.createSpriteSheet('missing.dat')", "missing.dat", false},
      {"res.createAudioOutput(3, 16, 44100)", "channel", false},
  };
  // The sheet is loaded so that S1 exists. getCompoSpriteData('S1') then shows that a plain sprite
  // is not accepted as a composite there, even though drawing and bounds take it.
  run("res.createSpriteSheet('a/X.dat')");
  for (const Case& c : cases) {
    const std::string text = error(c.call);
    // A substring match: the message only has to contain the expected text.
    EXPECT_NE(text.find(c.message), std::string::npos) << c.call << ": " << text;
    if (c.callStack) {
      EXPECT_NE(text.find("Call stack"), std::string::npos) << c.call << ": " << text;
    }
  }
  // What needs no output answers quietly.
  run(R"(
    res.stopAudioOutput() res.stopAudioInput() res.setMasterVolume(0.5)
    playing = tostring(res.isAudioPlaying('k')) .. tostring(res.isAudioPlaying(3)) .. tostring(res.isAudioPlaying())
  )");
  // Without an output, isAudioPlaying answers false for a key, an id or no argument.
  EXPECT_EQ(global("playing"), "falsefalsefalse");
  // setMasterVolume before any output is created leaves the master volume at 0.
  EXPECT_EQ(binding->getMasterVolume(), 0.f);
}

TEST_F(LuaResourcesTest, SoundsPlayByKeyWithTheirDefaults) {
  const std::string wav = dir / "s.wav";
  // Makes a 0.2 s, 440 Hz, stereo, 16-bit, 44100 Hz file to play.
  ASSERT_EQ(0, audiotest::run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.2 sine 440"));
  // createAudio with no third argument makes a streamed clip, and with false a whole one.
  // playAudio takes key, volume, loop and track.
  run(R"(
    res.createAudioOutput(2, 16, 44100)
    res.createAudioInput(1, 16, 22050)
    res.createAudio('s.wav', 'streamed')
    res.createAudio('s.wav', 'whole', false)
    res.startAudioOutput()
    res.startAudioInput()
    plain = res.playAudio('whole')
    looped = res.playAudio('streamed', 0.5, true, 2)
    unknown = res.playAudio('nothing')
    res.setTrackVolume(0.25, 2)
    volume = res.getTrackVolume(2)
    looping = res.isAudioPlaying(looped)
    byKey = res.isAudioPlaying('streamed')
  )");
  audio::AudioOutput* output = res().getAudioOutput();
  ASSERT_TRUE(output);
  EXPECT_TRUE(res().getAudioInput());
  // Playing an unknown key answers -1 instead of failing.
  EXPECT_EQ(global("unknown"), "-1");
  EXPECT_EQ(global("volume"), "0.25");
  EXPECT_EQ(global("looping"), "true");
  EXPECT_EQ(global("byKey"), "true");
  EXPECT_NE(global("plain"), "-1");
  // The looping play of 'streamed' was put on track 2 by its fourth argument.
  EXPECT_EQ(output->getPlayingClipCount(2), 1) << "the looping play is on track 2";
  // The streamed clip keeps its file; the whole one holds its samples.
  EXPECT_EQ(res().getAudioClip("streamed")->dataSize(), res().getAudioClip("whole")->dataSize());

  // Stopping by key ends the looping play, so its id reports false.
  run("res.stopAudio('streamed') stopped = res.isAudioPlaying(looped) res.stopAllAudio() res.stopAudioOutput()");
  EXPECT_EQ(global("stopped"), "false");
  // The third argument must be a real boolean. A position of 0 means the message begins with this
  // text.
  EXPECT_EQ(error("res.createAudio('s.wav', 'k', 1)").find("Excepted type BOOLEAN at stack position 3"), 0u);
}

// Records each URL it is asked to open and reports success.
class Launcher : public game::LauncherProvider {
 public:
  bool openURL(const lang::String& url) override {
    opened.push_back(url.c_str());
    return true;
  }
  std::vector<std::string> opened;
};

TEST_F(LuaResourcesTest, UrlsOpenThroughTheInstalledLauncher) {
  // With no launcher installed, openURL answers false.
  run("before = res.openURL('http://example.com/a')");
  EXPECT_EQ(global("before"), "false");
  Launcher launcher;
  binding->setLauncherProvider(&launcher);
  run("after = res.openURL('http://example.com/b')");
  // Removed before the launcher, a local object, goes out of scope.
  binding->setLauncherProvider(nullptr);
  EXPECT_EQ(global("after"), "true");
  EXPECT_EQ(launcher.opened, std::vector<std::string>{"http://example.com/b"});
}

// The function is copied out of res before the binding is released. Calling it later raises a Lua
// error rather than reaching the destroyed object.
TEST_F(LuaResourcesTest, CallsAfterTheBindingIsGoneFailInsteadOfReachingIt) {
  run("draw = res.drawSprite");
  binding = nullptr;
  const std::string text = error("draw('S1', 1, 2)");
  EXPECT_NE(text.find("called after its native object was destroyed"), std::string::npos) << text;
}

}  // namespace
