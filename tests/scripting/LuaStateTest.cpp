// The interpreter state: compiling chunks from streams, environments, calls into scripts, strict getters,
// thread states and the registry mapping.
#include <scripting/LuaStateTesting.h>

#include <io/IOException.h>
#include <lang/throwError.h>
#include <lua/LuaFunction.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>

#include <lauxlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::luaError;
using luatest::run;

namespace {

// With an environment table, the chunk reads its globals from that table (y = 5 gives z = 6) and
// writes them there, leaving the real global x nil.
TEST(LuaState, ChunkWithEnvironmentWritesItsGlobalsIntoTheTable) {
  LuaState state;
  LuaTable env(&state);
  env.setNumber("y", 5);
  run(state, "x = 1\nz = y + 1\n", "env.lua", &env);
  EXPECT_EQ(env.getNumber("x"), 1.0f);
  EXPECT_EQ(env.getNumber("z"), 6.0f);
  EXPECT_EQ(global(state, "x"), "nil");

  run(state, "x = 2\n");
  EXPECT_EQ(global(state, "x"), "2");
  // A later chunk without an environment writes the real global and does not touch the table's x.
  EXPECT_EQ(env.getNumber("x"), 1.0f);
}

TEST(LuaState, ChunkIsReadFromTheStreamInPieces) {
  // More than two reader pieces of 2048 bytes, with a statement across each boundary.
  std::string chunk;
  // Lines are 10 bytes for i < 10, 11 bytes for i < 100 and 12 bytes otherwise. That gives 100 +
  // 990 + 6000 = 7090 bytes, which is more than two pieces of 2048.
  for (int i = 0; i < 600; ++i) chunk += "n = n + " + std::to_string(i) + "\n";
  LuaState state;
  run(state, "n = 0");
  run(state, chunk);
  EXPECT_EQ(global(state, "n"), "179700");  // 0 + 1 + ... + 599

  // Only size bytes of the stream belong to the chunk.
  std::string text = "m = 1 m = 2";
  io::ByteArrayInputStream in(text.data(), int(text.size()));
  // The size 5 limits the chunk to "m = 1", so the second statement in the stream never runs.
  state.compile(&in, 5, "part", nullptr);
  EXPECT_EQ(global(state, "m"), "1");
}

TEST(LuaState, EmptyChunkRunsWithoutEffect) {
  LuaState state;
  int top = state.top();
  run(state, "");
  EXPECT_EQ(state.top(), top);
}

TEST(LuaState, ChunkFromAByteBuffer) {
  LuaState state;
  char const chunk[] = "b = 'buffer'";
  // The terminating NUL is not counted, so only the statement's bytes are compiled.
  state.compile(chunk, int(sizeof(chunk) - 1), "buffer.lua", nullptr);
  EXPECT_EQ(global(state, "b"), "buffer");
}

// A stream that delivers the first bytes of a chunk and then fails.
class FailingStream : public io::InputStream {
 public:
  explicit FailingStream(std::string text) : m_text(std::move(text)) {}
  // The first call hands out up to count bytes of the text, and every later call throws. A chunk
  // longer than one read therefore always meets the failure.
  int read(void* data, int count) override {
    if (m_reads++ > 0) lang::throwError(io::IOException(lang::Format("Reading {0} failed", "disk.lua")));
    int n = count < int(m_text.size()) ? count : int(m_text.size());
    memcpy(data, m_text.data(), size_t(n));
    return n;
  }
  bool seek(int, SeekMode) override { return false; }
  // A large available() makes compile ask for more than the text holds, which forces the second,
  // failing read.
  int available() const override { return 100000; }
  lang::String toString() const override { return "disk.lua"; }

 private:
  std::string m_text;
  int m_reads = 0;
};

TEST(LuaState, StreamFailureLeavesUnchangedAndNothingRuns) {
  // The first piece alone would be a complete chunk; it must not run when the stream fails after it.
  LuaState state;
  FailingStream in("ran = true\n");
  int top = state.top();
  try {
    state.compile(&in, in.available(), in.toString(), nullptr);
    FAIL() << "no exception";
  } catch (io::IOException const& e) {
    EXPECT_EQ(luatest::text(e), "Reading disk.lua failed");
  }
  // ran is still nil, which shows that the first piece, though complete in itself, was not run.
  // The stack is also left unchanged.
  EXPECT_EQ(global(state, "ran"), "nil");
  EXPECT_EQ(state.top(), top);
}

TEST(LuaState, CallsIntoScriptsWithArgumentsAndResults) {
  LuaState state;
  run(state,
      "function divmod(a, b) return math.floor(a / b), a % b end\n"
      "function greet(name) return 'hello ' .. name end\n"
      "function many() return 1, 2, 3 end\n");
  int top = state.top();
  {
    lua::LuaStackRestore restore(&state);
    state.globals().pushMember("divmod");
    state.pushNumber(17);
    state.pushNumber(5);
    // divmod(17, 5) leaves floor(17 / 5) = 3 and 17 % 5 = 2 as the two results.
    state.call(2, 2);
    EXPECT_EQ(state.top(), top + 2);
    EXPECT_EQ(state.toNumber(-2), 3.0f);
    EXPECT_EQ(state.toNumber(-1), 2.0f);
  }
  EXPECT_EQ(state.top(), top);
  {
    lua::LuaStackRestore restore(&state);
    state.globals().pushMember("greet");
    state.pushString(lang::String("tv"));
    state.call(1, 1);
    EXPECT_STREQ(state.toString(-1), "hello tv");
  }
  {
    lua::LuaStackRestore restore(&state);
    state.pushNumber(99);  // a value of the caller below the call stays
    state.globals().pushMember("many");
    // With LUA_MULTRET, all three results stay: top + 4 counts the 99 plus 1, 2 and 3.
    // toNumber(top + 1) reads the 99 by its absolute position.
    state.call(0, LUA_MULTRET);
    EXPECT_EQ(state.top(), top + 4);
    EXPECT_EQ(state.toNumber(top + 1), 99.0f);
    EXPECT_EQ(state.toNumber(-1), 3.0f);
  }
}

TEST(LuaState, FunctionHandleCallsTheScript) {
  LuaState state;
  run(state, "count = 0 function bump() count = count + 1 end");
  lua::LuaFunction bump;
  {
    lua::LuaStackRestore restore(&state);
    state.globals().pushMember("bump");
    // toValue stores the function in the handle. The handle outlives the restore that pops the
    // function, and the copy calls the same function, so the count reaches 2.
    state.toValue(-1, bump);
  }
  lua::LuaFunction copy(bump);
  bump();
  copy();
  EXPECT_EQ(global(state, "count"), "2");
}

TEST(LuaState, TypeNames) {
  struct {
    LuaState::Type type;
    char const* name;
  } const cases[] = {
      {LuaState::TYPE_NIL, "NIL"},
      {LuaState::TYPE_BOOLEAN, "BOOLEAN"},
      {LuaState::TYPE_LIGHTUSERDATA, "LIGHTUSERDATA"},
      {LuaState::TYPE_NUMBER, "NUMBER"},
      {LuaState::TYPE_STRING, "STRING"},
      {LuaState::TYPE_TABLE, "TABLE"},
      {LuaState::TYPE_FUNCTION, "FUNCTION"},
      {LuaState::TYPE_USERDATA, "USERDATA"},
      {LuaState::TYPE_THREAD, "THREAD"},
      {LuaState::TYPE_NONE, "INVALID"},
      {LuaState::Type(42), "INVALID"},
  };
  // Both TYPE_NONE and a code outside the enum map to "INVALID".
  for (auto const& c : cases) EXPECT_STREQ(LuaState::toString(c.type), c.name);
  // The codes are the interpreter's.
  EXPECT_EQ(int(LuaState::TYPE_THREAD), LUA_TTHREAD);
  EXPECT_EQ(int(LuaState::TYPE_NONE), LUA_TNONE);
}

TEST(LuaState, TestsConvertButStrictGettersDoNot) {
  LuaState state;
  lua::LuaStackRestore restore(&state);
  state.pushString("12");    // 1
  state.pushNumber(12);      // 2
  state.pushNil();           // 3
  state.pushBoolean(false);  // 4
  // isNumber and isString accept values that Lua can convert ("12" and 12), and toBoolean of false
  // returns false. The strict getters below raise whenever the stored type differs. Position 5
  // lies above the top, so its type is TYPE_NONE.
  EXPECT_TRUE(state.isNumber(1));
  EXPECT_TRUE(state.isString(2));
  EXPECT_EQ(state.type(5), LuaState::TYPE_NONE);
  EXPECT_FALSE(state.toBoolean(4));

  struct {
    std::function<void()> get;
    char const* message;
  } const cases[] = {
      {[&] { state.toNumber(1); }, "Excepted type NUMBER at stack position 1 but found STRING"},
      {[&] { state.toString(2); }, "Excepted type STRING at stack position 2 but found NUMBER"},
      {[&] { state.toBoolean(3); }, "Excepted type BOOLEAN at stack position 3 but found NIL"},
      {[&] { state.toTable(5); }, "Excepted type TABLE at stack position 5 but found INVALID"},
      {[&] { state.toFunction(-1); }, "Excepted type FUNCTION at stack position -1 but found BOOLEAN"},
      {[&] { state.toUserData(1); }, "Excepted type USERDATA at stack position 1 but found STRING"},
      {[&] { state.toLightUserData(2); }, "Excepted type LIGHTUSERDATA at stack position 2 but found NUMBER"},
      {[&] { state.rawGetI(2, 1); }, "Excepted type TABLE at stack position 2 but found NUMBER"},
      {[&] { state.next(1); }, "Excepted type TABLE at stack position 1 but found STRING"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(luaError(c.get), std::string(c.message) + " (call stack not available)");
    // Each failed getter leaves the four pushed values in place.
    EXPECT_EQ(state.top(), 4);
  }
}

TEST(LuaState, PushTableOfNothingPushesNil) {
  LuaState state;
  lua::LuaStackRestore restore(&state);
  LuaTable empty;
  // A null table, a default-constructed LuaTable and a null function each push a nil, giving three
  // nils.
  LuaState::pushTable(state.interpreter(), nullptr);
  LuaState::pushTable(state.interpreter(), &empty);
  LuaState::pushFunction(state.interpreter(), nullptr);
  EXPECT_TRUE(state.isNil(-1));
  EXPECT_TRUE(state.isNil(-2));
  EXPECT_TRUE(state.isNil(-3));
}

TEST(LuaState, LibrariesOpenedAndDebugLeftOut) {
  LuaState state;
  run(state,
      "kinds = type(table) .. type(string) .. type(math) .. type(io) .. type(os) .. type(package) .."
      " type(debug)");
  // table, string, math, io, os and package are opened; debug is absent.
  EXPECT_EQ(global(state, "kinds"), "tabletabletabletabletabletablenil");
  EXPECT_NE(luaError([&] { run(state, "debug.traceback()"); }).find("attempt to index global 'debug'"),
            std::string::npos);
}

TEST(LuaState, MetamethodsOfTableOperationsRunProtected) {
  LuaState state;
  run(state,
      "log = {}\n"
      "proxy = setmetatable({}, {__index = function(t, k) return k .. '!' end,\n"
      "                          __newindex = function(t, k, v) if v == 'bad' then error('refused ' .. k) end\n"
      "                                                         rawset(t, k, v) end})\n");
  lua::LuaStackRestore restore(&state);
  state.globals().pushMember("proxy");
  int proxy = state.top();
  state.pushString("key");
  // getTable runs the __index metamethod and replaces the key with its result, so the stack grows
  // by one value only.
  state.getTable(proxy);
  EXPECT_STREQ(state.toString(-1), "key!");
  EXPECT_EQ(state.top(), proxy + 1);

  state.pushString("a");
  state.pushString("fine");
  // setTable goes through __newindex and pops the key and the value.
  state.setTable(proxy);
  EXPECT_EQ(state.top(), proxy + 1);

  state.pushString("b");
  state.pushString("bad");
  // The error raised inside __newindex comes out as a LuaException with the script's message.
  EXPECT_EQ(luaError([&] { state.setTable(proxy); }).substr(0, 9), "refused b");
  // The interpreter goes on after the metamethod's error.
  run(state, "after = proxy.a");
  EXPECT_EQ(global(state, "after"), "fine");
}

TEST(LuaState, ComparisonsThatCannotBeMadeRaiseInsteadOfEndingTheProcess) {
  LuaState state;
  run(state,
      "mt = {__eq = function() return true end, __lt = function() error('no order') end}\n"
      "a = setmetatable({}, mt) b = setmetatable({}, mt)\n");
  lua::LuaStackRestore restore(&state);
  state.globals().pushMember("a");
  state.globals().pushMember("b");
  state.pushNumber(1);
  state.pushString("1");
  // equal uses __eq (true), while rawEqual ignores it. The number 1 and the string "1" are not
  // equal, and position 9 is empty.
  EXPECT_TRUE(state.equal(1, 2));
  EXPECT_FALSE(state.rawEqual(1, 2));
  EXPECT_FALSE(state.equal(3, 4));
  EXPECT_FALSE(state.equal(1, 9));  // an empty position equals nothing
  // A raising __lt and a number compared with a string both become LuaExceptions. The four values
  // stay on the stack, and the comparison of 1 with 2 at positions 3 and 5 still works afterwards.
  EXPECT_EQ(luaError([&] { state.lessThan(1, 2); }).substr(0, 8), "no order");
  EXPECT_NE(luaError([&] { state.lessThan(3, 4); }).find("attempt to compare number with string"), std::string::npos);
  EXPECT_EQ(state.top(), 4);
  state.pushNumber(2);
  EXPECT_TRUE(state.lessThan(3, 5));
}

TEST(LuaState, RegistryMapsEachInterpreterToItsState) {
  LuaState state;
  // The registry maps each interpreter, as a light userdata key, to its LuaState. This lambda
  // reads that entry and pops it again.
  auto lookup = [](lua_State* L) {
    lua_pushlightuserdata(L, L);
    lua_gettable(L, LUA_REGISTRYINDEX);
    void* p = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return p;
  };
  EXPECT_EQ(lookup(state.interpreter()), &state);
  lua_State* threadLua = nullptr;
  {
    std::unique_ptr<LuaState> thread(state.newThread());
    threadLua = thread->interpreter();
    EXPECT_NE(threadLua, state.interpreter());
    EXPECT_EQ(lookup(threadLua), thread.get());
    // The thread shares the globals of its interpreter.
    run(*thread, "shared = 'from thread'");
    EXPECT_EQ(global(state, "shared"), "from thread");
  }
  lua_pushlightuserdata(state.interpreter(), threadLua);
  lua_gettable(state.interpreter(), LUA_REGISTRYINDEX);
  // Destroying the thread state removes its registry entry.
  EXPECT_TRUE(lua_isnil(state.interpreter(), -1));
  lua_pop(state.interpreter(), 1);
}

TEST(LuaState, ThreadStateResumesACoroutine) {
  LuaState state;
  run(state, "function gen(a) local b = coroutine.yield(a + 1) return b * 2 end");
  std::unique_ptr<LuaState> thread(state.newThread());
  thread->globals().pushMember("gen");
  thread->pushNumber(1);
  // gen(1) yields 1 + 1 = 2, so resume reports LUA_YIELD with the 2 on top. That value is popped,
  // and 21 is passed back as b, so the function returns 21 * 2 = 42 with status 0.
  EXPECT_EQ(thread->resume(1), LUA_YIELD);
  EXPECT_EQ(thread->toNumber(-1), 2.0f);
  thread->pop(1);
  thread->pushNumber(21);
  EXPECT_EQ(thread->resume(1), 0);
  EXPECT_EQ(thread->toNumber(-1), 42.0f);
}

TEST(LuaState, ObjectTableCarriesAddressGlobalsAndItself) {
  LuaState state;
  lua::LuaObject object(&state);
  // The object's table carries this (the table itself) and _G. Because the chunk's globals resolve
  // in that table, a bare print is nil.
  run(state, "ok = (this == this.this) and (_G.print ~= nil) and (print == nil)", "object.lua", &object);
  EXPECT_TRUE(object.getBoolean("ok"));
  lua::LuaStackRestore restore(&state);
  LuaState::pushTable(state.interpreter(), &object);
  EXPECT_EQ(LuaState::getThisPtr(state.interpreter(), -1), static_cast<void*>(&object));

  // A function defined with the object as environment is stored in its table, so call finds it by
  // name.
  run(state, "function ping() pinged = true end", "object.lua", &object);
  object.call("ping");
  EXPECT_TRUE(object.getBoolean("pinged"));
}

}  // namespace
