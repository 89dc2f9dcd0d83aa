// Table handles: raw accessors in their three key forms, reference ownership, and the depth-first walk.
#include <scripting/LuaStateTesting.h>

#include <lua/LuaStackRestore.h>
#include <lua/LuaTableVisitor.h>

#include <string>
#include <vector>

using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::luaError;
using luatest::run;

namespace {

LuaTable globalTable(LuaState& state, char const* name) { return state.globals().getTable(name); }

// The metatable's __index answers 42 for every missing key, so each read of an absent key below
// shows whether the accessor reads raw or goes through the metatable.
TEST(LuaTable, AccessorsReadRawValues) {
  LuaState state;
  run(state,
      "t = setmetatable({n = 2, s = '2.5', word = 'hi', yes = true, zero = 0, three = 3, sub = {},\n"
      "                  [1] = 'first', ['with space'] = 7},\n"
      "                 {__index = function() return 42 end})\n");
  LuaTable t = globalTable(state, "t");
  lang::String spaced("with space");

  EXPECT_EQ(t.getNumber("absent"), 0.0f);  // raw: the metatable's __index is not consulted
  EXPECT_TRUE(t.isNil("absent"));
  // A string holding a number reads as that number and counts as a number, as Lua's own conversion
  // allows.
  EXPECT_EQ(t.getNumber("s"), 2.5f);
  EXPECT_TRUE(t.isNumber("s"));
  EXPECT_FALSE(t.isNumber("word"));
  // The conversion goes the other way too: the number 3 reads as the string "3", while a boolean
  // or an absent key gives the empty string.
  EXPECT_EQ(t.getString("three"), "3");
  EXPECT_TRUE(t.isString("three"));
  EXPECT_EQ(t.getString("yes"), "");
  EXPECT_EQ(t.getString("absent"), "");
  EXPECT_TRUE(t.getBoolean("zero"));  // only nil and false are false
  EXPECT_FALSE(t.getBoolean("absent"));
  EXPECT_TRUE(t.isBoolean("yes"));
  EXPECT_TRUE(t.isTable("sub"));
  EXPECT_FALSE(t.isTable("n"));
  EXPECT_EQ(t.getString(1), "first");
  EXPECT_EQ(t.getNumber(spaced), 7.0f);
  // The nine pairs are n, s, word, yes, zero, three, sub, [1] and "with space", so size() counts
  // every entry and not just the sequence part, whose length would be 1.
  EXPECT_EQ(t.size(), 9);
}

TEST(LuaTable, AStringReadIntoABufferIsTheTextGetStringGivesAndKeepsTheBuffer) {
  LuaState state;
  run(state, "t = {long = 'a text well beyond the inline room', short = 'hi', three = 3, yes = true, nul = 'a\\0b'}");
  LuaTable t = globalTable(state, "t");
  // The starting text is longer than any value read below, so no read needs more room and the
  // buffer's address, kept in the next line, must not change.
  lang::String text("a buffer of room for any of the texts below");
  const char* const buffer = text.c_str();
  for (const char* name : {"long", "short", "three", "yes", "absent", "nul"}) {
    SCOPED_TRACE(name);
    t.getString(name, text);
    EXPECT_EQ(text, t.getString(name));
    EXPECT_EQ(text.c_str(), buffer);
  }
  // The last read was "nul", whose value 'a\0b' comes back as "a".
  EXPECT_EQ(text, "a");  // up to the first NUL byte, as getString
}

TEST(LuaTable, SettersInTheThreeKeyForms) {
  LuaState state;
  LuaTable t(&state);
  state.globals().setTable("t", t);
  lang::String name("name");
  lang::String withNul;
  withNul.assign("a\0b", 3);

  t.setNumber("n", 1.5f);
  t.setBoolean(name, true);
  t.setString(2, "two");
  t.setString("bytes", withNul);  // keeps its length
  t.setString(lang::String("text"), "plain");
  LuaTable sub(&state);
  sub.setNumber(1, 10);
  // The pointer form and the reference form store the same table, which the script checks with
  // t[3] == t.sub.
  t.setTable("sub", &sub);
  t.setTable(3, sub);

  run(state,
      "check = t.n == 1.5 and t.name == true and t[2] == 'two' and #t.bytes == 3 and t.text == 'plain'\n"
      "        and t.sub[1] == 10 and t[3] == t.sub\n");
  EXPECT_EQ(global(state, "check"), "true");

  t.setTable("sub", LuaTable());  // an empty handle removes the entry
  // A null pointer removes the entry too, as the empty handle does.
  t.setTable(3, nullptr);
  t.remove(name);
  t.remove(2);
  EXPECT_TRUE(t.isNil("sub"));
  EXPECT_TRUE(t.isNil(3));
  EXPECT_TRUE(t.isNil(name));
  // Only n, bytes and text remain.
  EXPECT_EQ(t.size(), 3);
}

TEST(LuaTable, SizeCountsEveryPair) {
  LuaState state;
  run(state, "t = {1, 2, x = 3}");
  EXPECT_EQ(globalTable(state, "t").size(), 3);
}

TEST(LuaTable, PushMemberLeavesTheValueOnly) {
  LuaState state;
  run(state, "t = {f = function(a) return a + 1 end}");
  LuaTable t = globalTable(state, "t");
  // The stack is restored when restore leaves scope, which pops the call's result after the
  // checks.
  lua::LuaStackRestore restore(&state);
  int top = state.top();
  t.pushMember("f");
  EXPECT_EQ(state.top(), top + 1);
  state.pushNumber(1);
  state.call(1, 1);
  EXPECT_EQ(state.toNumber(-1), 2.0f);
}

// Registry entries: a handle that forgot to release its reference would leave one behind.
int registryEntries(LuaState& state) {
  lua_State* L = state.interpreter();
  int count = 0;
  lua_pushnil(L);
  // lua_pop keeps the key on the stack, because lua_next needs it to find the next pair.
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    if (lua_type(L, -1) != LUA_TNUMBER) ++count;  // the reference free list is a number
    lua_pop(L, 1);
  }
  return count;
}

TEST(LuaTable, EveryHandleOwnsOneReference) {
  LuaState state;
  // The interpreter holds registry entries of its own, so the count is taken as a baseline and
  // each check adds to it.
  int before = registryEntries(state);
  {
    LuaTable a(&state);
    LuaTable b(a);
    LuaTable c;
    c = a;
    c = c;  // self-assignment keeps the table
    b = LuaTable();
    a.setNumber("x", 1);
    EXPECT_EQ(c.getNumber("x"), 1.0f);
    EXPECT_TRUE(b.isEmpty());
    // a and c are both live handles to one table and the count rises by 2, so a copy takes a
    // reference of its own instead of sharing one. b released its reference when it was reset.
    EXPECT_EQ(registryEntries(state), before + 2);
    // Each assignment replaces c's reference with a new one, so if the old one were not released
    // the count would climb by one per turn.
    for (int i = 0; i < 100; ++i) c = LuaTable(c);
    EXPECT_EQ(registryEntries(state), before + 2);
  }
  EXPECT_EQ(registryEntries(state), before);
  EXPECT_TRUE(LuaTable(nullptr).isEmpty());
}

// No script variable names this table, so only the handle's registry reference keeps it alive
// through the full collection.
TEST(LuaTable, HandleKeepsTheTableAliveWithoutScripts) {
  LuaState state;
  LuaTable kept(&state);
  kept.setString("v", "kept");
  run(state, "collectgarbage('collect')");
  EXPECT_EQ(kept.getString("v"), "kept");
}

// Records the walk as one line per callback.
class Recorder : public lua::LuaTableVisitor {
 public:
  std::vector<std::string> lines;
  void visit(char const* name, char const* value) override { add(name, std::string("'") + value + "'"); }
  void visit(char const* name, double value) override { add(name, number(value)); }
  void visit(char const* name, bool value) override { add(name, value ? "true" : "false"); }
  void visit(char const* name) override { add(name, "nil"); }
  void visit(int index, char const* value) override { add(index, std::string("'") + value + "'"); }
  void visit(int index, double value) override { add(index, number(value)); }
  void visit(int index, bool value) override { add(index, value ? "true" : "false"); }
  void visit(int index) override { add(index, "nil"); }
  // A table stored under a number key is opened with a null name.
  void openTable(char const* name) override { lines.push_back(std::string("open ") + (name ? name : "(index)")); }
  void closeTable() override { lines.push_back("close"); }
  void start() override { lines.push_back("start"); }
  void end() override { lines.push_back("end"); }

 private:
  // %g keeps the recorded lines short: 0.5 prints as "0.5" and 1 as "1".
  static std::string number(double v) {
    char text[32];
    snprintf(text, sizeof(text), "%g", v);
    return text;
  }
  void add(char const* name, std::string const& value) {
    lines.push_back(std::string(name ? name : "(null)") + "=" + value);
  }
  void add(int index, std::string const& value) { lines.push_back("[" + std::to_string(index) + "]=" + value); }
};

std::vector<std::string> walk(LuaState& state, char const* chunk) {
  run(state, chunk);
  Recorder recorder;
  globalTable(state, "t").traverse(recorder);
  return recorder.lines;
}

TEST(LuaTable, WalkReportsEachEntryByItsKeyForm) {
  LuaState state;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(walk(state, "t = {s = 'text'}"), (Lines{"start", "s='text'", "end"}));
  EXPECT_EQ(walk(state, "t = {x = 0.5}"), (Lines{"start", "x=0.5", "end"}));
  EXPECT_EQ(walk(state, "t = {flag = false}"), (Lines{"start", "flag=false", "end"}));
  // A negative key is reported through the name form with a null name.
  EXPECT_EQ(walk(state, "t = {[-1] = 'minus'}"), (Lines{"start", "(null)='minus'", "end"}));
  // A fractional key is cut to an int: 2.7 becomes 2.
  EXPECT_EQ(walk(state, "t = {[2.7] = true}"), (Lines{"start", "[2]=true", "end"}));
  // A key past the int range is clamped to 2147483647.
  EXPECT_EQ(walk(state, "t = {[1e20] = 1}"), (Lines{"start", "[2147483647]=1", "end"}));
  EXPECT_EQ(walk(state, "t = {sub = {'a'}}"), (Lines{"start", "open sub", "[1]='a'", "close", "end"}));
  // Two tables under number keys give start, open, close, open, close and end: 6 lines.
  EXPECT_EQ(walk(state, "t = {{}, [-2] = {}}").size(), 6u);
  // A function value and _G are left out of the walk.
  EXPECT_EQ(walk(state, "t = {f = print, _G = _G}"), (Lines{"start", "end"}));
}

TEST(LuaTable, WalkRefusesKeysWithoutNumberOrNameAndTablesThatContainThemselves) {
  LuaState state;
  run(state, "t = {[true] = 1}");
  Recorder recorder;
  EXPECT_EQ(luaError([&] { globalTable(state, "t").traverse(recorder); }),
            "Excepted type NUMBER at stack position -2 but found BOOLEAN (call stack not available)");
  run(state, "t = {a = {b = {}}} t.a.b.c = t.a");
  int top = state.top();
  EXPECT_EQ(luaError([&] { globalTable(state, "t").traverse(recorder); }), "Lua table contains itself under key c");
  // The failed walk leaves the stack as it found it.
  EXPECT_EQ(state.top(), top);
  // The same table twice, side by side, is no cycle.
  run(state, "local shared = {1} t = {a = shared, b = shared}");
  Recorder shared;
  globalTable(state, "t").traverse(shared);
  // The lines are start, open a, [1]=1, close, open b, [1]=1, close and end: 8 lines, with b
  // walked again in full.
  EXPECT_EQ(shared.lines.size(), 8u);
}

}  // namespace
