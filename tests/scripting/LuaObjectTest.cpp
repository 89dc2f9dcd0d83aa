// Bound objects seen from native code: calling script functions by name, resuming them, function handles,
// and what scripts meet when they keep a bound object's closures longer than the object lives.
#include <scripting/LuaStateTesting.h>

#include <lua/LuaFunction.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>

#include <memory>
#include <string>

using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::luaError;
using luatest::run;

namespace {

class Lamp : public lua::LuaObject {
 public:
  bool on = false;
  int level = 0;

  // Every Lamp shares one static method table, built once on first construction, and passes its
  // own this to registerMethods so that a script's call reaches this instance. The trailing
  // comments give each method's native signature.
  explicit Lamp(LuaState* state) : LuaObject(state) {
    static lua::LuaMethod<Lamp> const methods[] = {
        {"switch", &Lamp::setOn},         // void(bool)
        {"brightness", &Lamp::setLevel},  // void(int)
        {"blink", &Lamp::blink},          // int(LuaState*): calls the script's onBlink back
    };
    registerMethods(this, methods);
  }

  void setOn(bool value) { on = value; }
  void setLevel(int value) { level = value; }
  // The method returns 1, the count of values it leaves on the stack for the script. It flips on
  // before calling back into the script, so the boolean it pushes is the new state.
  int blink(LuaState* state) {
    on = !on;
    call("onBlink");
    state->pushBoolean(on);
    return 1;
  }
};

TEST(LuaObject, NativeCodeCallsScriptFunctionsByName) {
  LuaState state;
  Lamp lamp(&state);
  // Running the chunk with the lamp as its environment stores the four functions and every global
  // they later write in the lamp's table, which is why the getters below read them from the lamp.
  run(state,
      "function gamePaused() paused = true end\n"
      "function notify(text) received = #text end\n"
      "function scale(x, y) return x * 2, y .. '!' end\n"
      "function onBlink() blinks = (blinks or 0) + 1 brightness(blinks) end\n",
      "game.lua", &lamp);

  lamp.call("gamePaused");
  EXPECT_TRUE(lamp.getBoolean("paused"));

  lang::String text;
  // The string is 8 bytes with a NUL at index 4, so a count of 8 in the script shows that it was
  // passed by length and not cut at the NUL.
  text.assign("line\0two", 8);
  lamp.call<lang::String>("notify", text);
  EXPECT_EQ(lamp.getNumber("received"), 8.0f);  // every byte arrives

  {
    // The restore pops the call's results at the end of the block, which is why the stack is back
    // at 0 on the next check.
    lua::LuaStackRestore restore(&state);
    lamp.pushMember("scale");
    state.pushNumber(21);
    state.pushString("hi");
    // The call consumes the function and its two arguments and leaves exactly two results: 21 * 2
    // = 42 and "hi" .. "!" = "hi!".
    state.call(2, 2);
    EXPECT_EQ(state.toNumber(-2), 42.0f);
    EXPECT_STREQ(state.toString(-1), "hi!");
  }
  EXPECT_EQ(state.top(), 0);

  // Native to script to native to script and back.
  run(state, "a = blink()\nb = blink()\n", "game.lua", &lamp);
  // In the first blink(), on goes from false to true and onBlink sets blinks = 1. In the second,
  // on goes back to false and blinks = 2, which is then passed to brightness and ends up in level.
  EXPECT_TRUE(lamp.getBoolean("a"));
  EXPECT_FALSE(lamp.getBoolean("b"));
  EXPECT_EQ(lamp.level, 2);

  // A missing name raises a LuaException instead of calling nil, and it leaves nothing on the
  // stack.
  EXPECT_EQ(luaError([&] { lamp.call("absent"); }), "attempt to call a nil value (call stack not available)");
  EXPECT_EQ(state.top(), 0);
}

TEST(LuaObject, FunctionHandleFromAStackIndex) {
  LuaState state;
  run(state, "count = 0 function bump() count = count + 1 end");
  lua::LuaStackRestore restore(&state);
  // This number sits at position 1 below the function, so that the second handle below is asked to
  // wrap a NUMBER.
  state.pushNumber(1);
  state.globals().pushMember("bump");
  // The handle keeps the function after the pop on the next line, so both bump() calls still reach
  // the script.
  lua::LuaFunction bump(&state, -1);
  state.pop(1);
  bump();
  bump();
  EXPECT_EQ(global(state, "count"), "2");
  EXPECT_EQ(luaError([&] { lua::LuaFunction wrong(&state, 1); }),
            "Excepted type FUNCTION at stack position 1 but found NUMBER (call stack not available)");
  // Only the number pushed before remains: the failed construction left the stack unchanged.
  EXPECT_EQ(state.top(), restore.height() + 1);
}

TEST(LuaObject, ResumeStepsAScriptFunctionOnAThreadState) {
  LuaState state;
  std::unique_ptr<LuaState> thread(state.newThread());
  {
    // The lamp is bound to the thread state, so resume runs flicker there and it may yield. The
    // block destroys the lamp before the thread.
    Lamp lamp(thread.get());
    run(state,
        "steps = 0\n"
        "function flicker() switch(true) _G.coroutine.yield() switch(false) steps = steps + 1 end\n",
        "lamp.lua", &lamp);
    // Trace: the first resume switches on and stops at the yield, returning 1. The second
    // continues, switches off, counts a step and finishes, returning 0. The next two resumes
    // repeat this, giving steps = 2.
    int const expected[] = {1, 0, 1, 0};
    bool const onAfter[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(lamp.resume("flicker"), expected[i]) << i;
      EXPECT_EQ(lamp.on, onAfter[i]) << i;
    }
    EXPECT_EQ(lamp.getNumber("steps"), 2.0f);
    EXPECT_EQ(thread->top(), 0);
  }
}

TEST(LuaObject, ResumeOnTheMainStateRunsToTheEndAndRefusesToYield) {
  LuaState state;
  Lamp lamp(&state);
  run(state,
      "function quick() switch(true) end\n"
      "function slow() _G.coroutine.yield() switch(false) end\n",
      "lamp.lua", &lamp);
  // quick has no yield, so it runs to its end and resume returns 0.
  EXPECT_EQ(lamp.resume("quick"), 0);
  EXPECT_TRUE(lamp.on);
  std::string message = luaError([&] { lamp.resume("slow"); });
  EXPECT_EQ(message.substr(0, 50), "attempt to yield across metamethod/C-call boundary");
  EXPECT_NE(message.find("lamp.lua(2)"), std::string::npos) << message;
  // on stays true because the switch(false) after the yield never ran.
  EXPECT_TRUE(lamp.on);
  // The interpreter was not left suspended: scripts run on as before.
  EXPECT_EQ(state.status(), 0);
  EXPECT_EQ(state.top(), 0);
  run(state, "switch(false)", "lamp.lua", &lamp);
  EXPECT_FALSE(lamp.on);
  // Coroutines made by scripts still yield normally on the main state after the refused yield.
  run(state, "co = _G.coroutine.wrap(function() _G.coroutine.yield(5) end)\nyielded = co()\n");
  EXPECT_EQ(global(state, "yielded"), "5");
}

TEST(LuaObject, ClosuresKeptByScriptsRaiseOnceTheObjectIsGone) {
  LuaState state;
  auto lamp = std::make_unique<Lamp>(&state);
  state.globals().setTable("lamp", *lamp);
  run(state,
      "keptSwitch = lamp.switch\n"
      "keptLamp = lamp\n"
      "lamp.helper = function() return 'script code' end\n"
      "keptSwitch(true)\n");
  EXPECT_TRUE(lamp->on);
  // A closure replaced by a later registration may still be kept by a script.
  run(state, "oldBlink = lamp.blink");
  lamp->registerLuaMethod("blink", lamp.get(), &Lamp::blink);
  state.globals().remove("lamp");
  // The global is removed first and then the object is destroyed, so the only ways to reach it are
  // the closures and the table that the script kept.
  lamp.reset();

  struct {
    char const* call;
    char const* name;
  } const cases[] = {
      {"keptSwitch(false)", "switch"},
      {"keptLamp.brightness(3)", "brightness"},
      {"keptLamp.blink()", "blink"},
      {"oldBlink()", "blink"},
  };
  for (auto const& c : cases) {
    // Each chunk starts with a newline, so the error is reported at test.lua(2). Every kept
    // closure, old or new, names its method.
    EXPECT_EQ(luaError([&] { run(state, std::string("\n") + c.call); }),
              std::string("Method ") + c.name +
                  " called after its native object was destroyed\nCall stack:\ntest.lua(2)\n(end)\n");
  }
  // Script code kept in the table still runs, and the table no longer leads to the object.
  run(state, "helped = keptLamp.helper()");
  EXPECT_EQ(global(state, "helped"), "script code");
  lua::LuaStackRestore restore(&state);
  state.globals().pushMember("keptLamp");
  // The kept table no longer yields a this pointer, so a native lookup on it raises instead of
  // returning the destroyed object.
  EXPECT_EQ(luaError([&] { LuaState::getThisPtr(state.interpreter(), -1); }),
            "Failed to get this pointer because table at stack index -1 has no user data zero element  (call stack "
            "not available)");

  // A new object's closures are not touched by the old one's end.
  Lamp next(&state);
  // The new Lamp's closures work on the same state after the old one's closures were cut off.
  run(state, "switch(true)", "next.lua", &next);
  EXPECT_TRUE(next.on);
}

}  // namespace
