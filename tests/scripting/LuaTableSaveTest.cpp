// The Lua-text save format: the exact text of the common shapes, values that must survive a save, what the
// writer refuses (a text that would not read back equal among it), and a round trip of awkward values read
// back both here and by Debian's stock Lua 5.1.
#include <scripting/LuaStateTesting.h>
#include <support/SharedTestSupport.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::load;
using luatest::luaError;
using luatest::run;
using luatest::saved;

namespace {

// The table that the chunk assigns to the global t, written as Lua text.
std::string savedTable(LuaState& state, char const* chunk) {
  run(state, chunk);
  return saved(state.globals().getTable("t"));
}

TEST(LuaTableSave, TextOfTheCommonShapes) {
  struct {
    char const* chunk;
    char const* text;
  } const cases[] = {
      {"t = {a = 'x'}", "a = \"x\"\n"},
      {"t = {empty = {}}", "empty = {\n\n}\n"},
      {"t = {scores = {10, 20}}", "scores = {\n    10,20\n}\n"},
      {"t = {named = {a = 1}}", "named = {\n    [\"a\"] = 1,\n\n}\n"},
      {"t = {mixed = {10, 20, x = 3}}", "mixed = {\n    10,20,    [\"x\"] = 3,\n\n}\n"},
      {"t = {f = print}", "f = nil\n"},
      {"t = {on = true, _G = _G}", "on = true\n"},
      {"t = {inner = {{1}}}", "inner = {\n    {\n        1\n    }\n}\n"},
  };
  for (auto const& c : cases) {
    LuaState state;
    EXPECT_EQ(savedTable(state, c.chunk), c.text) << c.chunk;
  }
}

TEST(LuaTableSave, SettingsExample) {
  LuaState state;
  std::string text = savedTable(state, "t = {volume = 1, audioEnabled = true, scores = {10, 20}}");
  // The order of the entries is the interpreter's; each entry's text is fixed.
  size_t length = 0;
  for (std::string entry : {"volume = 1\n", "audioEnabled = true\n", "scores = {\n    10,20\n}\n"}) {
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
    length += entry.size();
  }
  EXPECT_EQ(text.size(), length);
}

TEST(LuaTableSave, NestedWriteStartsAtTheGivenMargin) {
  LuaState state;
  run(state, "t = {1, 2}");
  EXPECT_EQ(saved(state.globals().getTable("t"), 4, true), "    1,2");
}

TEST(LuaTableSave, NumbersReadBackAsTheSameFloat) {
  struct {
    char const* value;
    char const* text;
  } const cases[] = {
      {"3", "3"},
      {"0.1", "0.1"},
      {"-0.0025", "-0.0025"},
      {"1234567", "1234567"},  // not 1.23457e+06, which reads back as 1234570
      {"16777216", "16777216"},
      {"123456.7", "123456.7"},
      {"1/3", "0.33333334"},
      {"3.1415927", "3.1415927"},
      {"1e20", "1e+20"},
      {"3.4028235e38", "3.4028235e+38"},
      {"1.4e-45", "1.4013e-45"},
      {"-1.1754944e-38", "-1.1754944e-38"},
      // Forms that share no folded constant with other numbers of the text (see SignedZerosAndInfinities).
      {"0", "0"},
      {"-tonumber('0')", "-\"0\""},
      {"1/0", "1e999"},
      {"-1/0", "-1e999"},
  };
  for (auto const& c : cases) {
    LuaState state;
    std::string text = savedTable(state, (std::string("t = {n = ") + c.value + "}").c_str());
    EXPECT_EQ(text, std::string("n = ") + c.text + "\n") << c.value;
    run(state, std::string("expected = ") + c.value);
    LuaTable back = load(state, text);
    float expected = state.globals().getNumber("expected");
    EXPECT_EQ(back.getNumber("n"), expected) << c.value;
    EXPECT_EQ(std::signbit(back.getNumber("n")), std::signbit(expected)) << c.value;
  }
  LuaState state;
  EXPECT_EQ(savedTable(state, "t = {n = 0/0}"), "n = 0/0\n");
  EXPECT_TRUE(std::isnan(load(state, "n = 0/0").getNumber("n")));
}

TEST(LuaTableSave, StringsKeepEveryByte) {
  LuaState state;
  EXPECT_EQ(savedTable(state, "t = {s = 'q\"b\\\\n\\nr\\r'}"), "s = \"q\\\"b\\\\n\\\nr\\r\"\n");
  EXPECT_EQ(savedTable(state, "t = {s = '\\0' .. '12'}"), "s = \"\\00012\"\n");  // the escape does not take the digits
  std::string all;
  for (int c = 0; c < 256; ++c) all += char(c);
  LuaTable t(&state);
  lang::String bytes;
  bytes.assign(all.data(), int(all.size()));
  t.setString("all", bytes);
  LuaTable back = load(state, saved(t));
  state.globals().setTable("back", back);
  EXPECT_EQ(global(state, "back"), "table");
  lua_State* L = state.interpreter();
  back.pushMember("all");
  size_t length = 0;
  char const* read = lua_tolstring(L, -1, &length);
  EXPECT_EQ(std::string(read, length), all);
  lua_pop(L, 1);
}

TEST(LuaTableSave, EntriesAroundTheSequenceAreKept) {
  LuaState state;
  EXPECT_EQ(savedTable(state, "t = {sparse = {[1] = 'a', [5] = 'e'}}"),
            "sparse = {\n    \"a\",    [5] = \"e\",\n\n}\n");
  run(state, "t = {s = {x = 1}} t.s[2] = 'two' t.s[1] = 'one' t.s[-1] = 'minus' t.s[2.5] = 'half'");
  LuaTable back = load(state, saved(state.globals().getTable("t")));
  LuaTable s = back.getTable("s");
  EXPECT_EQ(s.size(), 5);
  EXPECT_EQ(s.getString(1), "one");
  EXPECT_EQ(s.getString(2), "two");
  EXPECT_EQ(s.getString(-1), "minus");
  EXPECT_EQ(s.getNumber("x"), 1.0f);
}

TEST(LuaTableSave, ReadKeepsFieldsTheTextDoesNotAssign) {
  LuaState state;
  LuaTable t(&state);
  t.setNumber("kept", 1);
  t.setNumber("volume", 2);
  std::string text = "volume = 5\nlocal stop = nil + 1\nlater = 1\n";
  io::ByteArrayInputStream in(text.data(), int(text.size()));
  EXPECT_NE(luaError([&] { t.read(&in); }).find(":2: attempt to perform arithmetic on a nil value"), std::string::npos);
  EXPECT_EQ(t.getNumber("kept"), 1.0f);
  EXPECT_EQ(t.getNumber("volume"), 5.0f);  // assigned before the error
  EXPECT_TRUE(t.isNil("later"));
  io::ByteArrayInputStream broken("volume = ", 9);
  EXPECT_EQ(luaError([&] { t.read(&broken); }),
            "Error while compiling Lua: [string \"ByteArrayInputStream\"]:1: unexpected symbol near '<eof>'");
  // The text sees only the table, not the libraries.
  io::ByteArrayInputStream lookup("found = type(print)", 19);
  EXPECT_NE(luaError([&] { t.read(&lookup); }).find("attempt to call global 'type'"), std::string::npos);
}

// A save file comes from outside: a precompiled chunk in its place (which the interpreter would load
// without checking its code) is refused before anything runs.
TEST(LuaTableSave, ReadRefusesAPrecompiledChunk) {
  LuaState state;
  run(state, "chunk = string.dump(function() volume = 9 end)");
  std::string chunk = global(state, "chunk");
  ASSERT_EQ(chunk.substr(0, 4), "\033Lua");
  LuaTable t(&state);
  t.setNumber("volume", 2);
  io::ByteArrayInputStream in(chunk.data(), int(chunk.size()));
  EXPECT_EQ(luaError([&] { t.read(&in); }),
            "Error while compiling Lua: ByteArrayInputStream: a precompiled chunk is not read");
  EXPECT_EQ(t.getNumber("volume"), 2.0f);
  // Text still reads.
  EXPECT_EQ(load(state, "volume = 3").getNumber("volume"), 3.0f);
}

TEST(LuaTableSave, RefusesWhatWouldNotReadBackAndWritesNothing) {
  struct {
    char const* chunk;
    char const* message;
  } const cases[] = {
      {"t = {} t.me = t", "Lua table contains itself under key me"},
      {"t = {a = {b = {}}} t.a.b[1] = t.a", "Lua table contains itself under key 1"},
      {"t = {['with space'] = 1}",
       "Lua table key with space cannot be written at the top level of a Lua text: it is not a Lua name"},
      {"t = {['end'] = 1}", "Lua table key end cannot be written at the top level of a Lua text: it is not a Lua name"},
      {"t = {10}", "Lua table key 1 cannot be written at the top level of a Lua text: it is not a Lua name"},
      {"t = {[true] = 1}", "Lua table key true cannot be written at the top level of a Lua text: it is not a Lua name"},
      {"t = {deep = {}} local d = t.deep for i = 1, 200 do d.next = {} d = d.next end",
       "Lua table is nested too deeply to be written"},
      // The reader's limits: distinct strings and numbers of one text (they share one table of constants),
      // and registers of one expression.
      {"t = {list = {}} for i = 1, 270000 do t.list[i] = i + 0.5 end",
       "Lua table cannot be written as Lua text that reads back: Error while compiling Lua: constant table overflow"},
      {"t = {} local d = t for k = 1, 5 do local n = {} for i = 1, 49 do n[i] = i end d.x = n d = n end",
       "Lua table cannot be written as Lua text that reads back: Error while compiling Lua: [string \"saved "
       "table\"]:7: "
       "function or expression too complex near ','"},
  };
  for (auto const& c : cases) {
    LuaState state;
    run(state, c.chunk);
    io::ByteArrayOutputStream out;
    int top = state.top();
    EXPECT_EQ(luaError([&] { state.globals().getTable("t").write(&out, 0, false); }), c.message) << c.chunk;
    EXPECT_EQ(out.size(), 0) << c.chunk;
    EXPECT_EQ(state.top(), top);
  }
  // A table used twice side by side is no cycle, and keys without a literal form are left out.
  LuaState state;
  run(state, "t = {} local d = t for k = 1, 4 do local n = {} for i = 1, 49 do n[i] = i end d.x = n d = n end");
  EXPECT_EQ(load(state, saved(state.globals().getTable("t"))).getTable("x").getTable("x").getNumber(49), 49.0f);
  run(state, "local shared = {1} t = {a = shared, b = {shared}, c = {[print] = 1, [{}] = 2}}");
  LuaTable back = load(state, savedTable(state, "return"));
  EXPECT_EQ(back.getTable("a").getNumber(1), 1.0f);
  EXPECT_EQ(back.getTable("b").getTable(1).getNumber(1), 1.0f);
  EXPECT_EQ(back.getTable("c").size(), 0);
}

// A numeric locale with a decimal comma, made with localedef (from Debian's locales package, which
// bootstrap.sh installs) in a directory of its own and found through LOCPATH while the object lives.
class CommaLocale {
 public:
  CommaLocale() : m_dir("locale") {
    std::ofstream(m_dir.file("comma.src")) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                                              "grouping -1\nEND LC_NUMERIC\n";
    std::string command =
        "localedef -c -i " + m_dir.file("comma.src") + " -f ANSI_X3.4-1968 " + m_dir.file("comma") + " >/dev/null 2>&1";
    m_made = system(command.c_str()) != -1 && access(m_dir.file("comma/LC_NUMERIC").c_str(), R_OK) == 0;
    setenv("LOCPATH", m_dir.file("").c_str(), 1);
  }
  ~CommaLocale() {
    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  bool made() const { return m_made; }

 private:
  testsupport::TempDir m_dir;
  bool m_made = false;
};

// The writer reads its text back and compares it with the table. Where the C library writes numbers with a
// decimal comma (LC_NUMERIC, which a script can set with os.setlocale), a fraction reads back as another
// value: "x = 0,5" assigns 0, and a nested 0,5 makes two entries. Such a save is refused, naming the entry.
TEST(LuaTableSave, RefusesATextThatReadsBackDifferent) {
  CommaLocale locale;
  ASSERT_TRUE(locale.made()) << "localedef and the locale sources come with the locales package";
  LuaState state;
  run(state, "assert(os.setlocale('comma', 'numeric'))");
  struct {
    char const* chunk;
    char const* message;
  } const cases[] = {
      {"t = {x = 0.5}",
       "Lua table cannot be written as Lua text that reads back: value 0,5 under key x reads back different"},
      {"t = {list = {0.25, 2}}",
       "Lua table cannot be written as Lua text that reads back: value 0,25 under key 1 reads back different"},
      {"t = {deep = {y = {z = -1.5}}}",
       "Lua table cannot be written as Lua text that reads back: value -1,5 under key z reads back different"},
  };
  for (auto const& c : cases) {
    run(state, c.chunk);
    io::ByteArrayOutputStream out;
    EXPECT_EQ(luaError([&] { state.globals().getTable("t").write(&out, 0, false); }), c.message) << c.chunk;
    EXPECT_EQ(out.size(), 0) << c.chunk;
  }
  // Whole numbers have no decimal point and are written as ever.
  run(state, "t = {x = 2, list = {1, 1e20}}");
  LuaTable back = load(state, savedTable(state, "return"));
  EXPECT_EQ(back.getNumber("x"), 2.0f);
  EXPECT_EQ(back.getTable("list").getNumber(2), 1e20f);
}

// Awkward values, written as a Lua table constructor that both interpreters evaluate. Numbers are given
// with the digits that name their float exactly, so that a double interpreter compares them equal too.
// Negative zeros are made at run time: a chunk keeps one constant for 0 and -0, so a literal -0 beside a 0
// (or beside the 0 of 1/0) would change the other's sign. Their order in the lists is the order in the text.
char const* const kAwkward = R"lua({
  big = 1234567, bigger = 16777216, huge = 3.4028235e38, tiny = 1e-30, frac = 0.1, negfrac = -0.0025,
  pi = 3.1415927, third = 0.33333334, seventh = 123456.7, inf = 1/0, ninf = -1/0, zero = 0,
  yes = true, no = false,
  text = 'quote " backslash \\ newline \n return \r tab \t nul \0 end',
  bytes = "\0\1\2\31\127\128\200\255",
  nulThenDigits = "\0" .. "12",
  empty = "",
  list = {10, 20.5, "thirty", {1, 2}, false},
  holes = {1, 2, nil, 4},
  sparse = {[1] = "a", [5] = "e", [-1] = "minus", [2.5] = "half", [0] = "zero"},
  mixed = {x = 1, 2, 3, y = {z = "deep"}},
  odd = {["with space"] = 1, ["end"] = 2, ["1abc"] = 3, [""] = 4, ['q"uote'] = 5, ["new\nline"] = 6,
         [true] = 7, [false] = 8, [1e20] = 9, ["tab\there"] = 10},
  nested = {a = {b = {c = {d = {e = "bottom"}}}}},
  negzero = -tonumber("0"), nan = 0/0,
  signs = {-tonumber("0"), 1/0, 0, -1/0, -tonumber("0"), 0/0, -1.4013e-45},
  signedKeys = {[1/0] = -tonumber("0"), [-1/0] = 0, [0] = -1/0, [-tonumber("0") - 1] = 1/0},
  nuls = {["nul\0key"] = "\0", ["\0"] = "a\0\0b", [1.5] = "\0\0"},
})lua";

// Deep comparison in Lua, run by both interpreters.
char const* const kSame = R"lua(
function same(a, b, path)
  if type(a) ~= type(b) then return false, path .. ': ' .. type(a) .. ' against ' .. type(b) end
  if type(a) ~= 'table' then
    -- Zeros keep their sign; a NaN matches any NaN.
    if (a == b and (a ~= 0 or 1/a == 1/b)) or (a ~= a and b ~= b) then return true end
    return false, path .. ': ' .. tostring(a) .. ' against ' .. tostring(b)
  end
  for k, v in pairs(a) do
    local ok, why = same(v, b[k], path .. '[' .. tostring(k) .. ']')
    if not ok then return false, why end
  end
  for k in pairs(b) do
    if a[k] == nil then return false, path .. ': extra key ' .. tostring(k) end
  end
  return true
end
)lua";

std::string savedAwkwardTable(LuaState& state) {
  run(state, std::string("t = {awkward = ") + kAwkward + "}");
  return saved(state.globals().getTable("t"));
}

TEST(LuaTableSave, AwkwardValuesReadBackEqual) {
  LuaState state;
  std::string text = savedAwkwardTable(state);
  LuaTable back = load(state, text);
  state.globals().setTable("back", back);
  run(state, kSame);
  run(state, "equal, why = same(t, back, '')");
  EXPECT_EQ(global(state, "equal"), "true") << global(state, "why") << "\n" << text;
  // Saving what was read gives the same text.
  EXPECT_EQ(saved(back).size(), text.size());
}

std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(std::string const& path, std::string const& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(LuaTableSave, StockLuaReadsTheTextBackEqual) {
  char const* const lua = "/usr/bin/lua5.1";
  ASSERT_EQ(access(lua, X_OK), 0) << "the stock interpreter is installed by bootstrap.sh";
  LuaState state;
  std::string text = savedAwkwardTable(state);

  std::string dir = testing::TempDir() + "luasave." + std::to_string(getpid()) + ".";
  std::string expected = dir + "expected.lua", savedPath = dir + "saved.lua", check = dir + "check.lua";
  writeFile(expected, std::string("return {awkward = ") + kAwkward + "}");
  writeFile(savedPath, text);
  writeFile(check, std::string(kSame) + R"lua(
local expected = assert(loadfile(arg[1]))()
local chunk = assert(loadfile(arg[2]))
local loaded = {}
setfenv(chunk, loaded)
chunk()
local ok, why = same(expected, loaded, '')
io.write(ok and 'equal' or ('different' .. why))
)lua");

  std::string command = std::string(lua) + " " + check + " " + expected + " " + savedPath + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_EQ(output, "equal") << text;
  EXPECT_EQ(readFile(savedPath), text);
  for (std::string const& path : {expected, savedPath, check}) remove(path.c_str());
}

}  // namespace
