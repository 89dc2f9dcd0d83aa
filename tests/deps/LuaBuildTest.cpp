// The interpreter is built the way the engine needs it: float numbers written with six significant digits,
// errors that travel through native frames as C++ exceptions, no loading of compiled modules, number to
// integer conversions defined for every value, jump lists that compile as the stock interpreter's do,
// library functions and coroutines that the count hook reaches wherever they work (the functions with the stock
// interpreter's results), a print whose lines go out as they are written, and tables that a growth memory
// refused leaves whole.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

struct State {
  lua_State* L = luaL_newstate();
  State() { luaL_openlibs(L); }
  ~State() { lua_close(L); }
  std::string run(const char* chunk) {
    if (luaL_dostring(L, chunk) != 0) {
      std::string msg = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + msg;
    }
    std::string out = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
    lua_settop(L, 0);
    return out;
  }
};

TEST(LuaBuild, NumbersAreSinglePrecisionFloats) {
  EXPECT_EQ(sizeof(lua_Number), sizeof(float));
  State s;
  struct Case {
    const char* chunk;
    const char* printed;
  } cases[] = {
      {"return tostring(1/3)", "0.333333"},
      {"return tostring(16777217)", "1.67772e+07"},  // 2^24 + 1 is not a float
      {"return tostring(16777217 - 16777216)", "0"},
      {"return tostring(0.1 + 0.2)", "0.3"},
      {"return tostring(7 % 3)", "1"},
      {"return tostring(2 ^ 10)", "1024"},
      {"return string.format('%d', 42)", "42"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.run(c.chunk), c.printed) << c.chunk;
}

// A native function that calls a failing script function with lua_call (unprotected) and holds an object
// with a destructor: the error must unwind through it as a C++ exception and reach the outer lua_pcall.
int g_destroyed = 0;
struct Sentinel {
  ~Sentinel() { ++g_destroyed; }
};

int callFailing(lua_State* L) {
  Sentinel sentinel;
  lua_getglobal(L, "fail");
  lua_call(L, 0, 0);
  return 0;
}

TEST(LuaBuild, ErrorsInsideLuaCallAreCppExceptions) {
  State s;
  ASSERT_EQ(s.run("function fail() error('boom') end"), "nil");
  lua_pushcfunction(s.L, callFailing);
  g_destroyed = 0;
  ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
  EXPECT_NE(std::string(lua_tostring(s.L, -1)).find("boom"), std::string::npos);
  EXPECT_EQ(g_destroyed, 1) << "the error did not unwind the native frame";
  lua_pop(s.L, 1);

  EXPECT_EQ(s.run("return 'still usable'"), "still usable");
}

// Count hooks for the work of library calls: one that counts its runs, one that stops the code.
int g_hookRuns = 0;
void countRuns(lua_State*, lua_Debug*) { ++g_hookRuns; }
void stopCode(lua_State* L, lua_Debug*) {
  lua_pushstring(L, "stopped by the count hook");
  lua_error(L);
}

// Each call runs a handful of instructions and does its work inside one library call (or in a coroutine
// made before the hook was set): the hook, set to run every 1000 instructions, must run all the same, count
// the work without changing the result, and be able to stop it.
TEST(LuaBuild, LibraryWorkInsideOneCallRunsTheCountHook) {
  struct Case {
    const char* what;
    const char* setup;  // run before the hook is set
    const char* call;
  } cases[] = {
      {"backtracking find", "", "return ('a'):rep(24):find(('a*'):rep(6) .. 'b')"},
      {"shortest repetitions in match", "", "return ('a'):rep(24):match(('a-'):rep(6) .. 'b')"},
      {"gmatch", "", "return ('a'):rep(24):gmatch(('a?'):rep(12) .. 'b')()"},
      {"gsub", "", "return (('a'):rep(24):gsub(('a*'):rep(6) .. 'b', 'x'))"},
      {"balance scans", "", "return ('('):rep(3000):find('%b()')"},
      {"back references", "", "return ('a'):rep(1000):find('(a*)%1%1b')"},
      {"plain find", "", "return ('a'):rep(20000):find(('a'):rep(1000) .. 'b', 1, true)"},
      {"rep of an empty string", "", "return #(''):rep(1000000)"},
      {"sort", "t = {} for i = 1, 20000 do t[i] = (i * 7919) % 20011 end",
       "table.sort(t) return t[1] .. ' ' .. t[10000] .. ' ' .. t[20000]"},
      {"insert far below the first element", "t = {}", "table.insert(t, -100000, 'x') return t[-100000]"},
      {"coroutine made before",
       "co = coroutine.wrap(function() local n = 0 for i = 1, 100000 do n = n + 1 end return n end)", "return co()"},
      {"coroutine resumed by a coroutine made before",
       "co = coroutine.create(function() return coroutine.wrap(function() for i = 1, 100000 do end return 'done' "
       "end)() end)",
       "return select(2, assert(coroutine.resume(co)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string results[2];
    for (int hooked = 0; hooked < 2; ++hooked) {
      State s;
      ASSERT_EQ(s.run(c.setup), "nil");
      g_hookRuns = 0;
      if (hooked) lua_sethook(s.L, countRuns, LUA_MASKCOUNT, 1000);
      results[hooked] = s.run(c.call);
      if (hooked) {
        EXPECT_GE(g_hookRuns, 50);
      }
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[0].find("error"), std::string::npos) << results[0];

    State s;
    ASSERT_EQ(s.run(c.setup), "nil");
    lua_sethook(s.L, stopCode, LUA_MASKCOUNT, 1000);
    std::string stopped = s.run(c.call);
    EXPECT_EQ(stopped.substr(0, 7), "error: ") << stopped;
    EXPECT_NE(stopped.find("stopped by the count hook"), std::string::npos) << stopped;
    lua_sethook(s.L, nullptr, 0, 0);
    EXPECT_EQ(s.run("return 'still usable'"), "still usable");
  }
}

// A coroutine runs under the hook of the thread that resumes it: made under a hook and resumed without
// one, it runs free.
TEST(LuaBuild, ACoroutineRunsUnderTheHookOfItsResumer) {
  State s;
  lua_sethook(s.L, stopCode, LUA_MASKCOUNT, 1000);
  ASSERT_EQ(s.run("co = coroutine.wrap(function() local n = 0 for i = 1, 100000 do n = n + 1 end return n end)"),
            "nil");
  lua_sethook(s.L, nullptr, 0, 0);
  EXPECT_EQ(s.run("return co()"), "100000");
}

// The matcher recurses once per pattern item with a quantifier or a capture: a pattern as long as a script
// can build must fail with a script error, not overflow the C stack, and ordinary patterns still match.
TEST(LuaBuild, APatternTooDeepForTheMatcherIsAScriptError) {
  State s;
  for (const char* call : {"string.find('a', ('a*'):rep(100000))", "string.match('', ('%a*'):rep(5000))",
                           "string.gsub('aaa', ('a*'):rep(100000), '')", "string.gmatch('a', ('a-'):rep(100000))()"}) {
    std::string r = s.run((std::string("return select(2, pcall(function() return ") + call + " end))").c_str());
    EXPECT_NE(r.find("pattern too complex"), std::string::npos) << call << ": " << r;
  }
  EXPECT_EQ(s.run("return ('a'):rep(150):find(('a?'):rep(150) .. '$')"), "150");
  EXPECT_EQ(s.run("return select('#', ('ab'):rep(16):match(('(a)(b)'):rep(16)))"), "32");
}

TEST(LuaBuild, CompiledModulesCannotBeLoaded) {
  State s;
  std::string r = s.run("local f, err = package.loadlib('libm.so.6', 'cos') return tostring(err)");
  EXPECT_NE(r.find("dynamic libraries not enabled"), std::string::npos) << r;
}

// At and beyond the ends of the integer ranges, and NaN: the sanitizers stop the test at an undefined
// conversion or overflow.
TEST(LuaBuild, NumberToIntegerConversionsAreDefinedForEveryValue) {
  State s;
  struct Case {
    const char* chunk;
    const char* result;
  } cases[] = {
      {"local t = {} t[-2147483648] = 'min' return t[-2^31]", "min"},
      {"local t = {} t[2^31] = 'beyond' return t[2147483648]", "beyond"},
      {"local t = {[1e30] = 'huge', [-1e30] = 'tiny', [-2^31 - 2^10] = 'below'} return t[1e30] .. t[-1e30] .. t[-2^31 "
       "- 2^10]",
       "hugetinybelow"},
      {"return string.format('%d %d %x %d', 1e30, -1e30, -1, 0/0)",
       "9223372036854775807 -9223372036854775808 ffffffffffffffff 0"},
      {"return ('abc'):sub(-1e30, 1e30)", "abc"},
      {"return string.rep('x', -1e30) .. '.'", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(s.run(c.chunk), c.result) << c.chunk;
}

// An allocator that refuses one growth, the given one after it is armed (counting from 1).
struct RefusingAllocator {
  long refuse = 0;
  long growths = 0;
  static void* allocate(void* self, void* block, size_t oldSize, size_t newSize) {
    RefusingAllocator* a = static_cast<RefusingAllocator*>(self);
    if (newSize == 0) {
      free(block);
      return nullptr;
    }
    if (newSize > oldSize && a->refuse > 0 && ++a->growths == a->refuse) return nullptr;
    return realloc(block, newSize);
  }
};

// A table's growth that memory refuses leaves the table as it was: no entry is lost, whether the growth of its
// hash part or of its array part was refused (the registry, whose references are such entries, grows so too).
// Integer keys set from the top down land in the hash part first and move to the array part as it grows, beside
// named keys that stay in the hash part.
TEST(LuaBuild, ATableWhoseGrowthMemoryRefusesKeepsEveryEntry) {
  const char* fill = "t = {} for i = 64, 1, -1 do t[i] = i t['k' .. i] = i done = i end";
  const char* check =
      "for i = done, 64 do if t[i] ~= i or t['k' .. i] ~= i then return 'lost ' .. i end end return 'kept'";
  long refusals = 0;
  for (long refuse = 1;; ++refuse) {
    SCOPED_TRACE(refuse);
    RefusingAllocator allocator;
    lua_State* L = lua_newstate(RefusingAllocator::allocate, &allocator);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "done = 65"), 0);
    ASSERT_EQ(luaL_loadstring(L, fill), 0);
    lua_gc(L, LUA_GCSTOP, 0);
    allocator.refuse = refuse;
    const int status = lua_pcall(L, 0, 0, 0);
    allocator.refuse = 0;
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, check), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_close(L);
    if (status == 0) break;
    EXPECT_EQ(status, LUA_ERRMEM);
    ++refusals;
  }
  EXPECT_GT(refusals, 5);
}

// A child process prints into a pipe through a block-buffered standard output and ends with _exit, which
// leaves the buffer unwritten: what the parent reads is only what print itself put out.
TEST(LuaBuild, PrintWritesEachLineOutAtOnce) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    // Opened afresh on the pipe and block-buffered, as standard output starts in a process whose output is a
    // file or a pipe, whatever the test's own output is.
    if (!freopen(nullptr, "w", stdout) || setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) != 0) _exit(3);
    int code = 0;
    {
      State s;
      if (s.run("print('demo: first') print('demo:', 2, nil, true) print()") != "nil") code = 2;
    }
    _exit(code);
  }
  close(pipeEnds[1]);
  std::string printed;
  char chunk[256];
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) printed.append(chunk, size_t(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child could not set up its output (3) or the chunk failed (2)";
  EXPECT_EQ(printed, "demo: first\ndemo:\t2\tnil\ttrue\n\n");
}

// Random conditions of and, or, not, == and ~= over values of every truth, as expressions, if-elseif
// chains and loops left with break, give the same results here as in the stock interpreter (jump lists are
// built in another order here).
std::string conditionProgram() {
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::function<std::string(int)> condition = [&](int depth) -> std::string {
    static const char* const leaves[] = {"a", "b", "c", "nil", "false", "true", "0", "1"};
    if (depth == 0 || next(4) == 0) return leaves[next(8)];
    switch (next(5)) {
      case 0:
        return "not " + condition(depth - 1);
      case 1:
        return "(" + condition(depth - 1) + (next(2) ? " == " : " ~= ") + condition(depth - 1) + ")";
      case 2:
        return "(" + condition(depth - 1) + " and " + condition(depth - 1) + " or " + condition(depth - 1) + ")";
      default:
        return "(" + condition(depth - 1) + (next(2) ? " and " : " or ") + condition(depth - 1) + ")";
    }
  };
  std::string text = "local V = {[1] = nil, [2] = false, [3] = true, [4] = 0, [5] = 1}\nlocal F = {\n";
  for (int i = 0; i < 150; ++i) {
    text += "function(a, b, c) return " + condition(5) + " end,\n";
    text += "function(a, b, c) if " + condition(4) + " then return 1 elseif " + condition(4) +
            " then return 2 elseif " + condition(4) + " then return 3 else return 4 end end,\n";
    text += "function(a, b, c) local n = 0 while n < 5 do n = n + 1 if " + condition(4) +
            " then break end end return n end,\n";
  }
  return text + R"lua(}
local out = {}
for _, f in ipairs(F) do
  for i = 1, 5 do for j = 1, 5 do for k = 1, 5 do out[#out + 1] = tostring(f(V[i], V[j], V[k])) end end end
end
return table.concat(out, ' ')
)lua";
}

// The program's result in the stock interpreter.
std::string stockResult(const std::string& program, const char* name) {
  const char* const stock = "/usr/bin/lua5.1";
  EXPECT_EQ(access(stock, X_OK), 0) << "the stock interpreter is installed by bootstrap.sh";
  std::string path = testing::TempDir() + name + "." + std::to_string(getpid()) + ".lua";
  std::ofstream(path) << "io.write((function() " << program << " end)())";
  std::string theirs;
  if (FILE* pipe = popen((std::string(stock) + " " + path + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) theirs.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << theirs;
  }
  remove(path.c_str());
  return theirs;
}

TEST(LuaBuild, ConditionsGiveTheStockInterpretersResults) {
  std::string program = conditionProgram();
  State s;
  std::string ours = s.run(program.c_str());
  EXPECT_GT(ours.size(), 100000u);
  EXPECT_EQ(ours, stockResult(program, "conditions"));
}

// Random calls of the library functions that count the bytes they copy, compare or scan, and of the table
// functions that count elements, on strings of every byte (NUL included) and of lengths on both sides of the
// counting's steps: each result and each error as text, strings in hexadecimal.
std::string libraryCallProgram(int calls) {
  unsigned seed = 4321;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto bytes = [&](unsigned length) {
    static const char alphabet[] = "aaabbx%[]^-.()1\0\n\"\\\377";
    std::string text;
    for (unsigned i = 0; i < length; ++i) text += alphabet[next(sizeof(alphabet) - 1)];
    return text;
  };
  auto quoted = [](const std::string& text) {
    std::string literal = "\"";
    for (unsigned char c : text) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\%03u", c);
      literal += (c >= 'a' && c <= 'z') ? std::string(1, char(c)) : escape;
    }
    return literal + "\"";
  };
  auto text = [&] { return quoted(bytes(next(4) == 0 ? next(300) : next(12))); };
  auto number = [&](int low, int high) { return std::to_string(low + int(next(unsigned(high - low + 1)))); };
  auto pattern = [&] {
    static const char* const items[] = {"a",       "b",      ".",    "%a",  "%d", "%x", "%%", "[ab]", "[^a]",
                                        "[a-c%]]", "%f[%w]", "%b()", "(a)", "()", "%1", "^",  "$",    "["};
    std::string p;
    for (unsigned i = next(5); i > 0; --i) {
      p += next(8) == 0 ? "[" + bytes(next(100)) + "]" : items[next(sizeof(items) / sizeof(items[0]))];
      if (next(4) == 0) p += "*+-?"[next(4)];
    }
    return quoted(p);
  };
  std::string program = R"lua(
local out = {}
local function hex(s) return (s:gsub('.', function(c) return ('%02x'):format(c:byte()) end)) end
local function put(...)
  local line = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    line[i] = type(v) == 'string' and hex(v) or tostring(v)
  end
  out[#out + 1] = table.concat(line, ' ')
end
)lua";
  for (int i = 0; i < calls; ++i) {
    std::string a = text(), b = quoted(bytes(next(200)));
    switch (next(12)) {
      case 0:
        program += "put(pcall(string." + std::string(next(2) ? "upper" : "lower") + ", " + a + "))\n";
        break;
      case 1:
        program += "put(pcall(string.reverse, " + a + "), pcall(string.rep, " + a + ", " + number(-2, 5) + "))\n";
        break;
      case 2:
        program += "put(pcall(string.sub, " + a + ", " + number(-310, 310) + ", " + number(-310, 310) + "))\n";
        break;
      case 3:
        program += "put(pcall(string.format, '%q|%s|%5s', " + a + ", " + text() + ", " + text() + "))\n";
        break;
      case 4:
        program += "put(pcall(table.concat, {" + a + ", " + text() + ", " + text() + "}, " + text() + ", " +
                   number(-1, 3) + ", " + number(0, 4) + "))\n";
        break;
      case 5:
        program += "put(pcall(string.gsub, " + a + ", " + pattern() + ", " +
                   quoted(bytes(next(80)) + (next(2) ? "%0" : "%1")) + ", " + number(0, 4) + "))\n";
        break;
      case 6: {
        // Strings alike up to a point, on either side of the counting's step and of NUL bytes.
        std::string shared = bytes(next(200));
        std::string l = quoted(shared + bytes(next(3))), r = quoted(shared + bytes(next(3)));
        program +=
            "put(" + l + " < " + r + ", " + l + " <= " + r + ", " + r + " < " + l + ", " + l + " == " + r + ")\n";
        break;
      }
      case 7:
        program += "put(pcall(string.find, " + a + ", " + (next(2) ? b : text()) + ", " + number(-5, 40) + ", " +
                   (next(2) ? "true" : "nil") + "))\n";
        break;
      case 8:
        program += "put(pcall(string.find, " + a + ", " + pattern() + "), pcall(string.match, " + a + ", " + pattern() +
                   "))\n";
        break;
      case 9:
        // An error raised inside the iteration names the chunk, which is not the same here and there.
        program += "do local ok, r = pcall(function() local r = {} for m in (" + a + "):gmatch(" + pattern() +
                   ") do r[#r + 1] = m if #r > 50 then break end end return table.concat(r, ',') end) "
                   "put(ok, ok and r or r:gsub('^.-:%d+: ', '')) end\n";
        break;
      case 10:
        program += "do local t = {" + text() + ", " + text() + ", " + text() + ", [" + number(-3, 9) +
                   "] = 1} put(pcall(table.remove, t, " + number(-1, 5) + "), table.maxn(t), #t) end\n";
        break;
      default:
        program += "put(" + a + " .. " + b + " .. " + text() + ")\n";
        break;
    }
  }
  return program + "return table.concat(out, '\\n')\n";
}

TEST(LuaBuild, CountedLibraryCallsGiveTheStockInterpretersResults) {
  std::string program = libraryCallProgram(4000);
  State s;
  g_hookRuns = 0;
  lua_sethook(s.L, countRuns, LUA_MASKCOUNT, 1000);
  std::string ours = s.run(program.c_str());
  EXPECT_GT(g_hookRuns, 100);
  EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 3999) << ours.substr(0, 200);
  EXPECT_EQ(ours, stockResult(program, "library"));
}

}  // namespace
