// Method dispatch: scripts calling the typed and the state-taking members of a bound class, the strict
// argument tests with their messages, results of every kind, virtual and base-class members, native
// exceptions, and calls made from coroutines that the scripts create themselves.
#include <scripting/LuaStateTesting.h>

#include <io/IOException.h>
#include <lang/throwError.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>

#include <cstdio>
#include <memory>
#include <string>

using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::luaError;
using luatest::run;

namespace {

std::string number(float value) {
  char text[32];
  snprintf(text, sizeof(text), "%g", double(value));
  return text;
}

// A second base class: its members are called with an adjusted this.
struct Counter {
  int bumps = 0;
  void bump() { ++bumps; }
};

// The widget kind answers through a virtual member bound by the base class.
class Widget : public lua::LuaObject {
 public:
  explicit Widget(LuaState* state) : LuaObject(state) {
    static lua::LuaMethod<Widget> const methods[] = {
        {"describe", &Widget::describe},  // lang::String(), virtual
    };
    registerMethods(this, methods);
  }
  virtual lang::String describe() { return "widget"; }
};

class Button : public Widget {
 public:
  explicit Button(LuaState* state) : Widget(state) {}
  lang::String describe() override { return "button"; }
};

// The bound test class: every call is written into the log, so a test sees what the member received.
class Target : public lua::LuaObject, public Counter {
 public:
  std::string log;
  LuaState* seenState = nullptr;
  lua_State* seenThread = nullptr;

  explicit Target(LuaState* state) : LuaObject(state) {
    static lua::LuaMethod<Target> const methods[] = {
        {"poke", &Target::poke},        // void()
        {"move", &Target::move},        // void(float, float)
        {"cell", &Target::cell},        // void(int, int)
        {"setFlag", &Target::setFlag},  // void(bool)
        {"label", &Target::label},      // void(lang::String)
        {"join", &Target::join},        // lang::String(lang::String, lang::String const&)
        {"length", &Target::length},    // float(lang::String)
        {"inside", &Target::inside},    // bool(float, float), const
        {"bytes", &Target::bytes},      // lang::String() with a NUL byte inside
        {"record", &Target::record},    // LuaTable()
        {"nothing", &Target::nothing},  // LuaTable(), an empty handle
        {"twice", &Target::twice},      // int(int)
        {"bump", &Counter::bump},       // void(), member of the second base
        {"fail", &Target::fail},        // void(lang::String), throws
        {"minmax", &Target::minmax},    // int(LuaState*): any number of arguments, two results
        {"sum", &Target::sum},          // int(LuaState*): a table argument
        {"pause", &Target::pause},      // int(LuaState*): yields its first argument
    };
    registerMethods(this, methods);
  }

  void poke() { log += "poke "; }
  void move(float x, float y) { log += "move(" + number(x) + "," + number(y) + ") "; }
  void cell(int column, int row) { log += "cell(" + std::to_string(column) + "," + std::to_string(row) + ") "; }
  void setFlag(bool flag) { log += flag ? "flag(true) " : "flag(false) "; }
  void label(lang::String text) { log += "label(" + std::string(text.c_str(), size_t(text.length())) + ") "; }
  lang::String join(lang::String a, lang::String const& b) {
    lang::String joined = a;
    joined += "+";
    joined += b;
    return joined;
  }
  float length(lang::String text) { return float(text.length()); }
  bool inside(float x, float y) const { return x >= 0 && x < 10 && y >= 0 && y < 10; }
  lang::String bytes() {
    lang::String text;
    text.assign("a\0b", 3);
    return text;
  }
  LuaTable record() {
    LuaTable table(state());
    table.setNumber("x", 4);
    table.setString("name", "rec");
    return table;
  }
  LuaTable nothing() { return LuaTable(); }
  int twice(int n) { return 2 * n; }
  void fail(lang::String what) { lang::throwError(io::IOException(lang::Format("Disk {0} gone", what))); }

  int minmax(LuaState* state) {
    seenState = state;
    seenThread = state->interpreter();
    float low = state->toNumber(1);
    float high = low;
    for (int i = 2; i <= state->top(); ++i) {
      float value = state->toNumber(i);
      low = value < low ? value : low;
      high = value > high ? value : high;
    }
    state->pushNumber(low);
    state->pushNumber(high);
    return 2;
  }
  int sum(LuaState* state) {
    LuaTable values = state->toTable(1);
    float total = 0;
    for (int i = 1; !values.isNil(i); ++i) total += values.getNumber(i);
    state->pushNumber(total);
    return 1;
  }
  int pause(LuaState* state) {
    seenState = state;
    state->push(1);
    return state->yield(1);
  }
};

struct Dispatch : ::testing::Test {
  LuaState state;
  Target target{&state};
  Dispatch() { state.globals().setTable("obj", target); }
  // Runs the chunk with the object's table as environment, as the game runs its scripts.
  void runInObject(std::string const& chunk) { run(state, chunk, "test.lua", &target); }
  std::string errorOf(std::string const& chunk) {
    return luaError([&] { runInObject(chunk); });
  }
};

TEST_F(Dispatch, TypedArgumentsReachTheMember) {
  runInObject(
      "poke()\n"
      "move(1.5, -2)\n"
      "move(1, 2, 3)\n"  // arguments beyond the signature are ignored
      "setFlag(true) setFlag(false)\n"
      "label('tv')\n"
      "label('a\\0b')\n"  // a string argument ends at its first NUL byte
      "bump() bump()\n");
  EXPECT_EQ(target.log, "poke move(1.5,-2) move(1,2) flag(true) flag(false) label(tv) label(a) ");
  EXPECT_EQ(target.bumps, 2);
  // The same through the global table, as scripts reach "res".
  run(state, "obj.move(7, 8)");
  EXPECT_EQ(target.log.substr(target.log.size() - 10), "move(7,8) ");
}

TEST_F(Dispatch, IntArgumentsAreCutTowardZeroAndHeldWithinRange) {
  struct {
    char const* arguments;
    char const* received;
  } const cases[] = {
      {"2.9, -2.9", "cell(2,-2) "},
      {"0.5, -0.5", "cell(0,0) "},
      {"1e20, -1e20", "cell(2147483647,-2147483648) "},
      {"1/0, -1/0", "cell(2147483647,-2147483648) "},
      {"0/0, 16777216", "cell(0,16777216) "},
  };
  for (auto const& c : cases) {
    target.log.clear();
    runInObject(std::string("cell(") + c.arguments + ")");
    EXPECT_EQ(target.log, c.received) << c.arguments;
  }
}

TEST_F(Dispatch, ResultsOfEveryKind) {
  runInObject(
      "joined = join('left', 'right')\n"
      "len = length('four')\n"
      "isIn, isOut = inside(1, 2), inside(11, 2)\n"
      "b = bytes()\n"
      "r = record()\n"
      "n = nothing()\n"
      "t = twice(21.7)\n"
      "lo, hi = minmax(4, -1, 9, 2)\n"
      "total = sum({1, 2, 3.5})\n"
      "count = _G.select('#', poke())\n");
  EXPECT_EQ(target.getString("joined"), "left+right");
  EXPECT_EQ(target.getNumber("len"), 4.0f);
  EXPECT_TRUE(target.getBoolean("isIn"));
  EXPECT_TRUE(target.isBoolean("isOut"));
  EXPECT_FALSE(target.getBoolean("isOut"));
  // A string result keeps all its bytes, NUL included.
  run(state, "blen, tail = #b, b:byte(3)", "test.lua", &target);
  EXPECT_EQ(target.getNumber("blen"), 3.0f);
  EXPECT_EQ(target.getNumber("tail"), float('b'));
  LuaTable r = target.getTable("r");
  EXPECT_EQ(r.getNumber("x"), 4.0f);
  EXPECT_EQ(r.getString("name"), "rec");
  EXPECT_TRUE(target.isNil("n"));  // an empty handle returns nil
  EXPECT_EQ(target.getNumber("t"), 42.0f);
  EXPECT_EQ(target.getNumber("lo"), -1.0f);
  EXPECT_EQ(target.getNumber("hi"), 9.0f);
  EXPECT_EQ(target.getNumber("total"), 6.5f);
  EXPECT_EQ(target.getNumber("count"), 0.0f);  // void pushes nothing
  EXPECT_EQ(target.seenState, &state);
  EXPECT_EQ(state.top(), 0);
}

TEST_F(Dispatch, VirtualMemberBoundByTheBaseRunsTheOverride) {
  Button button(&state);
  Widget* widget = &button;
  run(state, "kind = describe()", "button.lua", widget);
  EXPECT_EQ(widget->getString("kind"), "button");
}

TEST_F(Dispatch, WrongArgumentsNameTheirPositionAndTypes) {
  struct {
    char const* call;
    char const* message;
  } const cases[] = {
      {"move('1', 2)", "Excepted type NUMBER at stack position 1 but found STRING"},
      {"move(1)", "Excepted type NUMBER at stack position 2 but found INVALID"},
      {"move(1, nil)", "Excepted type NUMBER at stack position 2 but found NIL"},
      {"cell(1, '2')", "Excepted type NUMBER at stack position 2 but found STRING"},
      {"setFlag(nil)", "Excepted type BOOLEAN at stack position 1 but found NIL"},
      {"setFlag(1)", "Excepted type BOOLEAN at stack position 1 but found NUMBER"},
      {"label(12)", "Excepted type STRING at stack position 1 but found NUMBER"},
      {"join('a')", "Excepted type STRING at stack position 2 but found INVALID"},
      {"sum(5)", "Excepted type TABLE at stack position 1 but found NUMBER"},
      {"minmax(1, 'x')", "Excepted type NUMBER at stack position 2 but found STRING"},
      // A colon passes the table as the first argument.
      {"this:move(1, 2)", "Excepted type NUMBER at stack position 1 but found TABLE"},
      {"obj:label('x')", "Excepted type STRING at stack position 1 but found TABLE"},
  };
  run(state, "obj = _G.obj", "test.lua", &target);
  for (auto const& c : cases) {
    target.log.clear();
    // The call stack starts at the script line that made the call; the dispatcher is not listed.
    EXPECT_EQ(errorOf(std::string("\n") + c.call), std::string(c.message) + "\nCall stack:\ntest.lua(2)\n(end)\n")
        << c.call;
    EXPECT_EQ(target.log, "") << c.call << ": the member must not run";
  }
  EXPECT_EQ(state.top(), 0);
}

TEST_F(Dispatch, ScriptsCatchArgumentErrorsWithPcall) {
  runInObject(
      "ok, message = _G.pcall(move, 'x', 1)\n"
      "move(3, 4)\n");
  EXPECT_FALSE(target.getBoolean("ok"));
  EXPECT_EQ(target.getString("message"),
            "Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\n=[C](-1)\ntest.lua(1)\n(end)\n");
  EXPECT_EQ(target.log, "move(3,4) ");
}

TEST_F(Dispatch, NativeExceptionOfTheMemberLeavesUnchanged) {
  try {
    runInObject("local function f() fail('D') end\nf()\n");
    FAIL() << "no exception";
  } catch (io::IOException const& e) {
    EXPECT_EQ(luatest::text(e), "Disk D gone");
  }
  EXPECT_EQ(state.top(), 0);
  runInObject("poke()");
  EXPECT_EQ(target.log, "poke ");
}

TEST_F(Dispatch, RegisteringANameAgainReplacesTheClosure) {
  target.registerLuaMethod("poke", &target, &Target::minmax);
  runInObject("a, b = poke(3, 1)");
  EXPECT_EQ(target.getNumber("a"), 1.0f);
  EXPECT_EQ(target.getNumber("b"), 3.0f);
  EXPECT_EQ(target.log, "");
}

// Coroutines that scripts create have no state of their own; the main state speaks for them while the
// method runs, on the coroutine's stack.
TEST_F(Dispatch, CoroutinesMadeByScriptsCallBoundMethods) {
  lua_State* const mainThread = state.interpreter();
  runInObject(
      "local co = _G.coroutine.wrap(function(a)\n"
      "  move(a, 2)\n"
      "  local lo, hi = minmax(5, a, 9)\n"
      "  _G.coroutine.yield(lo + hi)\n"
      "  return join('co', 'done')\n"
      "end)\n"
      "first = co(1)\n"
      "second = co()\n");
  EXPECT_EQ(target.log, "move(1,2) ");
  EXPECT_EQ(target.getNumber("first"), 10.0f);
  EXPECT_EQ(target.getString("second"), "co+done");
  EXPECT_EQ(target.seenState, &state);
  EXPECT_NE(target.seenThread, mainThread);
  EXPECT_NE(target.seenThread, nullptr);
  EXPECT_EQ(state.interpreter(), mainThread);
  EXPECT_EQ(state.top(), 0);
}

TEST_F(Dispatch, MethodsYieldTheCoroutineThatCalledThem) {
  lua_State* const mainThread = state.interpreter();
  runInObject(
      "local co = _G.coroutine.create(function()\n"
      "  local answer = pause('question')\n"
      "  return answer .. '!'\n"
      "end)\n"
      "ok1, asked = _G.coroutine.resume(co)\n"
      "ok2, answered = _G.coroutine.resume(co, 'yes')\n"
      "status = _G.coroutine.status(co)\n");
  EXPECT_EQ(target.getString("asked"), "question");
  EXPECT_EQ(target.getString("answered"), "yes!");
  EXPECT_EQ(target.getString("status"), "dead");
  EXPECT_EQ(state.interpreter(), mainThread);
}

TEST_F(Dispatch, ErrorsInScriptCoroutinesCarryTheCoroutinesCallStack) {
  lua_State* const mainThread = state.interpreter();
  runInObject(
      "local co = _G.coroutine.create(function()\n"
      "  minmax(1, false)\n"
      "end)\n"
      "ok, message = _G.coroutine.resume(co)\n");
  EXPECT_FALSE(target.getBoolean("ok"));
  EXPECT_EQ(target.getString("message"),
            "Excepted type NUMBER at stack position 2 but found BOOLEAN\nCall stack:\ntest.lua(2)\n(end)\n");
  EXPECT_EQ(state.interpreter(), mainThread);
  // Out of a wrapped coroutine, the error reaches the native caller.
  std::string message = errorOf("_G.coroutine.wrap(function() move() end)()");
  EXPECT_NE(message.find("Excepted type NUMBER at stack position 1 but found INVALID"), std::string::npos) << message;
  EXPECT_EQ(state.interpreter(), mainThread);
}

TEST_F(Dispatch, EngineThreadStatesCallWithTheirOwnState) {
  std::unique_ptr<LuaState> thread(state.newThread());
  run(*thread, "lo, hi = minmax(2, 1)", "thread.lua", &target);
  EXPECT_EQ(target.seenState, thread.get());
  EXPECT_EQ(target.seenThread, thread->interpreter());
  EXPECT_EQ(target.getNumber("hi"), 2.0f);
}

TEST(DispatchStates, CallsAlternatingBetweenInterpretersReachTheirOwnStates) {
  auto first = std::make_unique<LuaState>();
  LuaState second;
  {
    Target a(first.get());
    Target b(&second);
    for (int i = 0; i < 3; ++i) {
      run(*first, "minmax(1)", "a.lua", &a);
      run(second, "minmax(2)", "b.lua", &b);
      EXPECT_EQ(a.seenState, first.get());
      EXPECT_EQ(b.seenState, &second);
    }
  }
  first.reset();
  Target c(&second);
  run(second, "minmax(3)", "c.lua", &c);
  EXPECT_EQ(c.seenState, &second);
}

TEST_F(Dispatch, ManyCallsLeaveTheStackAsTheyFoundIt) {
  runInObject(
      "for i = 1, 500 do\n"
      "  move(i, i)\n"
      "  local lo, hi = minmax(i, 0)\n"
      "  _G.pcall(move, nil)\n"
      "end\n"
      "done = true\n");
  EXPECT_TRUE(target.getBoolean("done"));
  EXPECT_EQ(state.top(), 0);
}

}  // namespace
