// Save files and levels come from outside, and a Lua text is code: texts made to loop, to eat memory, to
// reach functions or to make the compiler slow must fail like damaged files, quickly, and leave the
// interpreter as it was, so that the game can go on starting up.
#include <scripting/LuaStateTesting.h>
#include <support/SystemFaults.h>

#include <cmath>
#include <string>

using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::load;
using luatest::luaError;
using luatest::run;
using luatest::saved;

namespace {

std::string repeat(std::string const& piece, int times, std::string const& separator = "") {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i > 0 ? separator : "") + piece;
  return text;
}

// Reads the text into a fresh table; the error message, or "" when it read.
std::string readError(LuaState& state, std::string const& text, LuaTable::ReadLimits const& limits) {
  LuaTable table(&state);
  io::ByteArrayInputStream in(text.data(), int(text.size()));
  try {
    table.read(&in, limits);
  } catch (lua::LuaException const& e) {
    return luatest::text(e);
  }
  return "";
}

// The interpreter after a failed read: unbounded again, string methods back, stack where it was, and what
// the text built (up to its bound of 64 MB) given back by a collection once its table is gone (the
// interpreter's concatenation buffer shrinks by half in each collection, so a few megabytes may stay for a
// while).
void expectUsable(LuaState& state, int top) {
  state.collectGarbage();
  EXPECT_LT(state.memoryUsed(), size_t(16) << 20);
  EXPECT_EQ(state.top(), top);
  EXPECT_EQ(state.memoryLimit(), 0u);
  EXPECT_EQ(lua_gethook(state.interpreter()), nullptr);
  run(state, "upper = ('ok'):upper()");
  EXPECT_EQ(global(state, "upper"), "OK");
  EXPECT_EQ(load(state, "volume = 3").getNumber("volume"), 3.0f);
}

TEST(LuaTableHostileText, FailsWithinTheDefaultLimits) {
  struct {
    char const* name;
    std::string text;
    char const* message;
  } const cases[] = {
      {"endless loop", "while true do end", "Lua code ran past its budget of 20000000 instructions\nCall stack:\n"},
      {"doubling string", "s = 'xxxxxxxxxxxxxxxx' " + repeat("s = s .. s", 30, " "),
       "Lua code needed more memory than its limit of 67108864 bytes"},
      // A pattern search that would take years, and string.rep, are out of reach.
      {"string method", "x = ('a'):rep(40):find(('(.-)'):rep(30) .. 'b')", "attempt to index a string value"},
      {"library", "x = string.rep('x', 1e9)", "attempt to index global 'string' (a nil value)"},
  };
  for (auto const& c : cases) {
    LuaState state;
    int top = state.top();
    std::string message = readError(state, c.text, LuaTable::ReadLimits());
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    expectUsable(state, top);
  }
}

// A read that fails tells what stopped its text, so that a reader can tell a text that is no good (it fails
// by itself, or runs past the bounds it was given) from one that the system stopped: memory that ran out below
// the text's own bound, or the clock alone (a process held, a busy machine).
TEST(LuaTableHostileText, AFailedReadTellsWhatStoppedTheText) {
  using lua::LuaException;
  using testsupport::Faults;
  Faults none, allocation, stall;
  allocation.failAllocation = 3;
  stall.stall = 60;
  const std::string grows = "s = 'xxxxxxxxxxxxxxxx' " + repeat("s = s .. s", 30, " ");
  struct {
    char const* name;
    std::string text;
    Faults faults;
    size_t interpreterLimit;  // above what the interpreter holds; 0 for none
    LuaException::Cause cause;
  } const cases[] = {
      {"syntax error", "volume = = 1", none, 0, LuaException::CAUSE_SCRIPT},
      {"run-time error", "volume = nothing.here", none, 0, LuaException::CAUSE_SCRIPT},
      {"endless loop", "while true do end", none, 0, LuaException::CAUSE_INSTRUCTION_LIMIT},
      {"growth past its bound", grows, none, 0, LuaException::CAUSE_MEMORY_LIMIT},
      {"the interpreter's own limit below the bound", grows, none, size_t(4) << 20,
       LuaException::CAUSE_OUT_OF_MEMORY},
      {"an allocation the system cannot serve", "t = { 1, 2, 3 }", allocation, 0, LuaException::CAUSE_OUT_OF_MEMORY},
      {"a process held for longer than the time", "for i = 1, 10000 do end", stall, 0,
       LuaException::CAUSE_TIME_LIMIT},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    if (c.interpreterLimit) state.setMemoryLimit(state.memoryUsed() + c.interpreterLimit);
    LuaTable table(&state);
    io::ByteArrayInputStream in(c.text.data(), int(c.text.size()));
    testsupport::SystemFaults inForce(c.faults);
    try {
      table.read(&in, LuaTable::ReadLimits());
      ADD_FAILURE() << "read";
    } catch (LuaException const& e) {
      EXPECT_EQ(e.cause(), c.cause) << luatest::text(e);
    }
  }
  // Memory that the system refuses is told as such at any allocation of the read, its first one included, and
  // whatever the interpreter held before (the registry full or not), and the read leaves the interpreter as it
  // found it: nothing that ends it may need memory.
  std::string const text = "t = { 1, 2, 3, name = 'x' }";
  for (int references = 0; references < 40; ++references) {
    for (long allocation = 1;; ++allocation) {
      SCOPED_TRACE(std::to_string(references) + " references, allocation " + std::to_string(allocation));
      LuaState state;
      for (int i = 0; i < references; ++i) {
        lua_pushboolean(state.interpreter(), 1);
        luaL_ref(state.interpreter(), LUA_REGISTRYINDEX);
      }
      LuaTable table(&state);
      io::ByteArrayInputStream in(text.data(), int(text.size()));
      int const top = state.top();
      bool read = false;
      {
        Faults failing;
        failing.failAllocation = allocation;
        testsupport::SystemFaults inForce(failing);
        try {
          table.read(&in, LuaTable::ReadLimits());
          EXPECT_LT(testsupport::SystemFaults::allocationsAfterOpen(), allocation) << "read";
          read = true;
        } catch (LuaException const& e) {
          EXPECT_EQ(e.cause(), LuaException::CAUSE_OUT_OF_MEMORY) << luatest::text(e);
        }
      }
      expectUsable(state, top);
      if (read) break;
    }
  }
}

// Strings that the interpreter hashes alike (it hashes at most 32 of a long string's characters) make
// each new string compare with all before it: compiling such a text is quadratic, and only the time limit
// ends it.
std::string collidingStrings(int count) {
  int const length = 64, step = (length >> 5) + 1;
  std::string hashed(length, 0);
  for (int i = length; i >= step; i -= step) hashed[i - 1] = 1;
  std::string text = "x = {";
  for (int k = 0; k < count; ++k) {
    std::string s(length, 'z');
    for (int pos = length - 1, v = k; pos >= 0 && v > 0; --pos) {
      if (hashed[pos]) continue;
      s[pos] = char('a' + v % 26);
      v /= 26;
    }
    text += "\"" + s + "\",\n";
  }
  return text + "}";
}

TEST(LuaTableHostileText, CompilingIsBoundedInTime) {
  LuaState state;
  int top = state.top();
  LuaTable::ReadLimits limits;
  limits.seconds = 0.05;
  EXPECT_EQ(readError(state, collidingStrings(20000), limits),
            "Error while compiling Lua: Lua code ran past its time limit of 0.05 seconds");
  expectUsable(state, top);
}

// A save's text that builds 16 MB of digits and negates them in a loop: each negation converts the string to a
// number, which goes through all of it and counts 262,144 instructions, so that the text meets its instruction
// bound, as a damaged save does, within a few negations instead of running until its time is up. The bounds
// are a save's but for the time, which stays at the reader's default: under the sanitizers on a busy machine,
// building the 16 MB alone takes up to a second or two, and which bound comes first must not depend on the
// machine.
TEST(LuaTableHostileText, ArithmeticOnALongNumeralMeetsTheInstructionBound) {
  LuaState state;
  int top = state.top();
  LuaTable::ReadLimits limits;
  limits.instructions = 2000000;
  limits.memory = size_t(48) << 20;
  std::string const text =
      "s = '1'\n"
      "for i = 1, 24 do s = s .. s end\n"
      "while true do local x = -s end\n";
  EXPECT_EQ(readError(state, text, limits).substr(0, 52), "Lua code ran past its budget of 2000000 instructions");
  expectUsable(state, top);
}

// Long chains of "and", "or" and "elseif" used to compile in quadratic time (seconds for these); they
// compile to the same values in linear time. (Far longer chains reach the interpreter's limit on the length
// of a jump, 131071 instructions.)
TEST(LuaTableHostileText, LongChainsCompileToTheirValues) {
  LuaState state;
  int const n = 20000;
  LuaTable t = load(state, "a = 1 all = " + repeat("a", n, " and ") + " any = " + repeat("nil", n, " or ") + " or a\n" +
                               "if a == 0 then which = 0 " + repeat("elseif a == 2 then which = 2", n, " ") +
                               " elseif a == 1 then which = 1 end");
  EXPECT_EQ(t.getNumber("all"), 1.0f);
  EXPECT_EQ(t.getNumber("any"), 1.0f);
  EXPECT_EQ(t.getNumber("which"), 1.0f);
}

// Keys and values at and beyond the ends of the int range: the interpreter converts them without
// undefined behaviour (the sanitizers would stop the test otherwise), and they survive a save.
TEST(LuaTableHostileText, NumbersBeyondTheIntRangeAsKeys) {
  LuaState state;
  LuaTable t = load(state,
                    "low = -2147483648\n"
                    "keys = {[1e30] = 'huge', [-1e30] = 'tiny', [-2147483648] = 'min', [2147483648] = 'max',"
                    " [0.5] = 'half', [-0.0] = 'zero'}\n");
  EXPECT_EQ(t.getNumber("low"), -2147483648.0f);
  state.globals().setTable("back", load(state, saved(t)));
  run(state, R"lua(
    local k = back.keys
    result = table.concat({k[1e30], k[-1e30], k[-2^31], k[2^31], k[0.5], k[0]}, ' ')
    low = back.low)lua");
  EXPECT_EQ(global(state, "result"), "huge tiny min max half zero");
  EXPECT_EQ(global(state, "low"), "-2.14748e+09");
}

}  // namespace
