// The bounds of the game's script callbacks: the time setting of the data tree, a callback stopped past its
// time or the interpreter's memory limit with a message that names it, other script errors left as they are,
// and room for the teardown's save after a script filled the interpreter.
#include <CallbackLimits.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <scripting/LuaStateTesting.h>
#include <shell/LogCapture.h>
#include <support/SharedTestSupport.h>
#include <support/SystemFaults.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using luatest::global;
using luatest::luaError;
using luatest::run;

TEST(CallbackLimits, TheTimeSettingIsANumberOfSecondsElseTheDefault) {
  struct Case {
    const char* text;  // the setting file's text; null for no file
    double seconds;
  };
  const Case cases[] = {
      {nullptr, CallbackLimits::DEFAULT_SECONDS},
      {"2.5", 2.5},
      {" 0.05\n", 0.05},
      {"3600", 3600},
      {"", CallbackLimits::DEFAULT_SECONDS},
      {"0", CallbackLimits::DEFAULT_SECONDS},
      {"-1", CallbackLimits::DEFAULT_SECONDS},
      {"3601", CallbackLimits::DEFAULT_SECONDS},
      {"nan", CallbackLimits::DEFAULT_SECONDS},
      {"10 s", CallbackLimits::DEFAULT_SECONDS},
      {"ten", CallbackLimits::DEFAULT_SECONDS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    testsupport::TempDir dir;
    const std::string path = dir.file(CallbackLimits::SECONDS_SETTING);
    if (c.text) std::ofstream(path) << c.text;
    shelltest::LogCapture::clear();
    EXPECT_EQ(CallbackLimits::readSeconds(path.c_str()), c.seconds);
    // Only a setting that is there and holds no valid number is worth a warning.
    const bool refused = c.text && c.seconds == CallbackLimits::DEFAULT_SECONDS;
    EXPECT_EQ(shelltest::LogCapture::has("WARN: The setting script.seconds (" + path +
                                         ") is not a number of seconds above 0 and at most 3600; a script callback "
                                         "may run 10 seconds"),
              refused);
  }
}

// A setting that is there but does not open (a named pipe, which is not waited for, or a directory) gives the
// default with a warning that says why, as a setting of no valid number does.
TEST(CallbackLimits, ATimeSettingThatDoesNotOpenIsWarnedAbout) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       ": it is not a regular file"},
      {"a directory", [](const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); },
       " with errno 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = dir.file(CallbackLimits::SECONDS_SETTING);
    c.make(path);
    shelltest::LogCapture::clear();
    EXPECT_EQ(CallbackLimits::readSeconds(path.c_str()), CallbackLimits::DEFAULT_SECONDS);
    EXPECT_TRUE(shelltest::LogCapture::has("WARN: The setting script.seconds (" + path +
                                           ") did not read (Failed to open " + path + c.reason +
                                           "); a script callback may run 10 seconds"));
  }
}

TEST(CallbackLimits, ACallbackPastItsBoundsIsStoppedWithItsNameOthersFailAsTheyAre) {
  struct Case {
    const char* what;
    double seconds;
    const char* script;
    std::string message;  // how the message begins
  };
  const Case cases[] = {
      {"an endless loop", 0.05, "while true do end",
       "The game logic's update was stopped: Lua code ran past its time limit of 0.05 seconds\nCall stack:\n"},
      {"a loop that catches the error", 0.05, "while true do pcall(function() while true do end end) end",
       "The game logic's update was stopped: Lua code ran past its time limit of 0.05 seconds"},
      {"growth without end", 60, "kept = {} for i = 1, 100000 do kept[i] = string.rep('x', 100000) .. i end",
       "The game logic's update was stopped: Lua code needed more memory than its limit of 4194304 bytes"},
      {"an error of the script's own", 60, "error('no such level')", "no such level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lua::LuaState state;
    state.setMemoryLimit(size_t(4) << 20);
    const std::string message =
        luaError([&] { CallbackLimits::run(&state, c.seconds, "update", [&] { run(state, c.script); }); });
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    // The interpreter runs on, without the time bound.
    run(state, "kept = nil n = 0 for i = 1, 100000 do n = n + 1 end");
    EXPECT_EQ(lua_gethook(state.interpreter()), nullptr);
  }
}

// A pattern search whose backtracking takes years runs inside one call of the string library, and is
// stopped past the time as a loop of script code is. Here the time is over before the search starts (the
// callback is compiled before), and the search is one that ends in a fraction of a second if the string
// library never looks at the time.
TEST(CallbackLimits, ALongCallIntoTheLibrariesIsStoppedWithItsName) {
  lua::LuaState state;
  run(state, "function update() return ('a'):rep(24):find(('a*'):rep(6) .. 'b') end");
  const std::string message = luaError([&] {
    CallbackLimits::run(&state, 1e-9, "update", [&] {
      state.globals().pushMember("update");
      state.call(0, 0);
    });
  });
  const std::string expected =
      "The game logic's update was stopped: Lua code ran past its time limit of 1e-09 seconds\nCall stack:\n"
      "test.lua(1)\n";
  EXPECT_EQ(message.substr(0, expected.size()), expected);
}

TEST(CallbackLimits, TheTeardownGetsRoomAfterAScriptFilledTheInterpreter) {
  lua::LuaState state;
  const size_t limit = size_t(4) << 20;
  state.setMemoryLimit(limit);
  luaError([&] { run(state, "kept = {} for i = 1, 100000 do kept[i] = string.rep('x', 100000) .. i end"); });
  CallbackLimits::makeTeardownRoom(&state, CallbackLimits::DEFAULT_SECONDS);
  EXPECT_GE(state.memoryLimit(), state.memoryUsed() + CallbackLimits::TEARDOWN_ROOM);
  run(state, "more = {} for i = 1, 100 do more[i] = string.rep('x', 100000) .. i end");

  // An interpreter without a limit keeps none; one with room to spare keeps its limit.
  lua::LuaState unlimited;
  CallbackLimits::makeTeardownRoom(&unlimited, CallbackLimits::DEFAULT_SECONDS);
  EXPECT_EQ(unlimited.memoryLimit(), 0u);
  lua::LuaState roomy;
  roomy.setMemoryLimit(size_t(1) << 30);
  CallbackLimits::makeTeardownRoom(&roomy, CallbackLimits::DEFAULT_SECONDS);
  EXPECT_EQ(roomy.memoryLimit(), size_t(1) << 30);
}

// A text that a script has the engine read, within the read's own memory bound (a level too big for it): the
// read fails, the script catches that, and a later error of the script's own is told as it is, not as the
// callback stopped by a bound.
int readTooBig(lua_State* lua) {
  auto* state = static_cast<lua::LuaState*>(lua_touserdata(lua, lua_upvalueindex(1)));
  return lua::LuaState::guardNative(lua, [state] {
    const std::string text = "t = {} for i = 1, 1e5 do t[i] = i end";
    io::ByteArrayInputStream in(text.data(), int(text.size()));
    lua::LuaTable::ReadLimits limits;
    limits.memory = 64 << 10;
    lua::LuaTable(state).read(&in, limits);
    return 0;
  });
}

TEST(CallbackLimits, AReadsOwnBoundLeavesALaterErrorOfTheScriptAsItIs) {
  lua::LuaState state;
  lua_pushlightuserdata(state.interpreter(), &state);
  lua_pushcclosure(state.interpreter(), readTooBig, 1);
  lua_setglobal(state.interpreter(), "readTooBig");
  const std::string message = luaError([&] {
    CallbackLimits::run(&state, CallbackLimits::DEFAULT_SECONDS, "update", [&] {
      run(state, "read = pcall(readTooBig) error('no such level')");
    });
  });
  EXPECT_EQ(message.rfind("no such level\n", 0), 0u) << message;
  EXPECT_EQ(global(state, "read"), "false");
}

// The finalizers that the collector found due and that wait run within a callback's time: at the end of a
// callback (here one whose code, a library call whose steps of the collector may run none, leaves them waiting),
// and at the teardown's collection, which makes the teardown's room whatever they do and throws their failure
// after it. A finalizer's error ends the callback as the callback's own; one that loops is stopped as the
// callback would be, with the callback's name. For the finalizer that loops the clock leaps an hour at every
// reading, so that the time is up at the hook's first look; it finishes after a million iterations, which a look
// every thousand stops.
TEST(CallbackLimits, TheFinalizersThatWaitRunWithinACallbacksTime) {
  struct Case {
    const char* what;
    const char* finalizer;
    bool clockLeaps;
    bool fails;
    std::string message;  // how the message begins, after "The game logic's CALLBACK was stopped: " when stopped
  };
  const Case cases[] = {
      {"a finalizer that finishes", "finished = true", false, false, ""},
      {"a finalizer that fails", "error('no such level')", false, true, "no such level"},
      {"a finalizer that loops", "for i = 1, 1e6 do end finished = true", true, true,
       "Lua code ran past its time limit of 10 seconds\nCall stack:\n"},
  };
  struct Place {
    const char* callback;
    std::function<void(lua::LuaState&)> run;
  };
  const Place places[] = {
      {"update",
       [](lua::LuaState& state) {
         CallbackLimits::run(&state, CallbackLimits::DEFAULT_SECONDS, "update", [&] {
           lua_getglobal(state.interpreter(), "update");
           state.call(0, 0);
         });
       }},
      {"collection at teardown",
       [](lua::LuaState& state) { CallbackLimits::makeTeardownRoom(&state, CallbackLimits::DEFAULT_SECONDS); }},
  };
  testsupport::Faults leaping;
  leaping.stall = 3600;
  leaping.stallEveryReading = true;
  for (const Place& place : places) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at the " + place.callback);
      lua::LuaState state;
      state.setMemoryLimit(size_t(4) << 20);
      run(state, std::string("function update() return tostring(1) end "
                             "do local p = newproxy(true) getmetatable(p).__gc = function() ") +
                     c.finalizer + " end end");
      state.collectGarbage();  // outside any limits: the collector finds it due, and it waits
      EXPECT_EQ(global(state, "finished"), "nil");
      testsupport::SystemFaults faults(c.clockLeaps ? leaping : testsupport::Faults());
      std::string message;
      if (c.fails) {
        message = luaError([&] { place.run(state); });
      } else {
        place.run(state);
      }
      if (std::string(place.callback) == "collection at teardown") {
        EXPECT_GE(state.memoryLimit(), state.memoryUsed() + CallbackLimits::TEARDOWN_ROOM);
      }
      const std::string expected =
          c.clockLeaps ? "The game logic's " + std::string(place.callback) + " was stopped: " + c.message : c.message;
      EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
      EXPECT_EQ(global(state, "finished"), c.fails ? "nil" : "true");
    }
  }
}

}  // namespace
