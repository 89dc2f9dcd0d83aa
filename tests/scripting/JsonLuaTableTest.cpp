// Lua tables to JSON text (lua::JSONExporter) and back (lua::JSONImporter), with Python's json module as
// the judge of what the text means.
#include <lua/JSONExporter.h>
#include <lua/JSONImporter.h>
#include <scripting/LuaStateTesting.h>
#include <util/traverseJSON.h>

#include <cstdio>
#include <string>
#include <vector>

#include "streams/FileTestSupport.h"

using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace {

// The chunk must leave a table in the global t; the exporter builds the JSON text while walking
// that table.
std::string exported(LuaState& state, const char* chunk) {
  run(state, chunk);
  lua::JSONExporter exporter;
  state.globals().getTable("t").traverse(exporter);
  return exporter.getJSON().c_str();
}

/// True when Python reads each text as the data of its expected JSON text; the mismatches otherwise.
std::string pythonAgrees(const std::vector<std::pair<std::string, std::string>>& pairs) {
  filetest::ScratchDir dir;
  std::string args;
  for (size_t i = 0; i < pairs.size(); ++i) {
    filetest::writeFile(dir / ("got" + std::to_string(i)), pairs[i].first);
    filetest::writeFile(dir / ("want" + std::to_string(i)), pairs[i].second);
    // The files are passed in got/want order, so the script can pair them with a[0::2] and
    // a[1::2].
    args += " '" + dir / ("got" + std::to_string(i)) + "' '" + dir / ("want" + std::to_string(i)) + "'";
  }
  // NaN never equals itself, so same() treats two NaNs as equal, and the script prints "agree" or
  // the list of pairs that differ.
  filetest::writeFile(
      dir / "check.py",
      "import json, math, sys\n"
      "def same(a, b):\n"
      "    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):\n"
      "        return True\n"
      "    return a == b\n"
      "a = sys.argv[1:]\n"
      "bad = [(g, w) for g, w in zip(a[0::2], a[1::2])\n"
      "       if not same(json.load(open(g, encoding='utf-8')), json.load(open(w, encoding='utf-8')))]\n"
      "print('agree' if not bad else bad)\n");
  // With stderr sent into the pipe, a Python error such as a parse failure shows up in the
  // returned text and makes the comparison fail.
  FILE* pipe = popen(("python3 '" + dir / "check.py" + "'" + args + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[4096];
  // When popen fails, the loop never runs and the empty result fails the caller's check.
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pipe) pclose(pipe);
  return out;
}

// The exact cases show that numbers pass through single precision (0.1 comes out as
// 0.1000000014901161), infinity becomes null, a table with keys 1 and 5 becomes a two-element
// array, and "/" and control characters are escaped.
TEST(JsonLuaExport, TextOfTables) {
  struct Case {
    const char* chunk;
    const char* json;
  } exact[] = {
      {"t = {}", "{}"},
      {"t = {10, 20}", "[10,20]"},
      {"t = {{1}, {2}}", "[[1],[2]]"},
      {"t = {{}, {x = {}}}", "[{},{\"x\":{}}]"},
      {"t = {x = 0.1}", R"({"x":0.1000000014901161})"},
      {"t = {x = 2.5}", R"({"x":2.5})"},
      {"t = {[1] = 'a', [5] = 'e'}", R"(["a","e"])"},  // holes are not kept
      {"t = {s = 'q\"/\\\\\\1\\n'}", R"({"s":"q\"\/\\\u0001\n"})"},
      {"t = {inf = 1/0}", R"({"inf":null})"},
      {"t = {list = {true, false, 'x', 1e30}}", R"({"list":[true,false,"x",1.000000015047466e+30]})"},
  };
  // Each chunk runs in a new state, so no global t from an earlier case carries over.
  for (auto const& c : exact) {
    LuaState state;
    EXPECT_EQ(exported(state, c.chunk), c.json) << c.chunk;
  }

  // Tables with several keys come out in the interpreter's order: Python compares the data.
  struct Case2 {
    const char* chunk;
    const char* json;
  } data[] = {
      {"t = {a = 1, b = {1, 2}, c = {}}", R"({"a":1,"b":[1,2],"c":{}})"},
      {"t = {['with space'] = 1, [''] = 2, ['é'] = 'ü', _G = _G}", R"({"with space":1,"":2,"é":"ü"})"},
      {"t = {nested = {deep = {list = {{a = -1.5}, {b = 'x'}}}}, n = 0/0, flag = false}",
       R"({"nested":{"deep":{"list":[{"a":-1.5},{"b":"x"}]}},"n":null,"flag":false})"},
  };
  // The _G entry, which holds the globals and so t itself, does not appear in the expected text,
  // and 0/0 is expected as null.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto const& c : data) {
    LuaState state;
    pairs.emplace_back(exported(state, c.chunk), c.json);
  }
  // A single Python run judges all the pairs; print adds the trailing newline.
  EXPECT_EQ(pythonAgrees(pairs), "agree\n");
}

TEST(JsonLuaImport, DocumentIntoTable) {
  LuaState state;
  // Keys already in t and absent from the document stay, while a key given null ends up nil.
  run(state, "t = {keep = 1, gone = 2}");
  LuaTable t = state.globals().getTable("t");
  lua::JSONImporter importer(t);
  util::traverseJSON(R"({"n":[1,null,3],"o":{"x":true},"gone":null,"s":"text","f":0.1,"e":[]})", importer);
  run(state,
      "ok = t.keep == 1 and t.gone == nil and t.n[1] == 1 and t.n[2] == nil and t.n[3] == 3"
      " and t.o.x == true and t.s == 'text' and t.f == 0.1 and next(t.e) == nil");
  EXPECT_EQ(luatest::global(state, "ok"), "true");

  // A document with an array at its root fills the target as a sequence.
  LuaTable list(&state);
  lua::JSONImporter listImporter(list);
  util::traverseJSON(R"([5,"a",{"b":false}])", listImporter);
  // Numbers come back as float, so they are compared with 5.f.
  EXPECT_EQ(list.getNumber(1), 5.f);
  EXPECT_EQ(list.getString(2), "a");
  EXPECT_TRUE(list.isTable(3));
  EXPECT_FALSE(list.getTable(3).getBoolean("b"));
  // getBoolean is false for a missing key too; isBoolean shows that the false was actually stored.
  EXPECT_TRUE(list.getTable(3).isBoolean("b"));

  // The interpreter's stack is where it was.
  EXPECT_EQ(state.top(), 0);
}

// A table exported, read by Python and written again by Python, imported into a new table: the same
// table as before.
TEST(JsonLuaImport, TablesSurviveTheRoundTrip) {
  LuaState state;
  run(state,
      "t = {name = 'Level \"1\"', scores = {10, 20.5, -3}, flags = {on = true, off = false},"
      "     nested = {{x = 1}, {y = {2, 3}}}, text = 'tab\\tnew\\nline é', empty = {}}\n"
      "function same(a, b)\n"
      "  if type(a) ~= type(b) then return false end\n"
      "  if type(a) ~= 'table' then return a == b end\n"
      "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
      "  for k, v in pairs(b) do if a[k] == nil then return false end end\n"
      "  return true\n"
      "end");
  lua::JSONExporter exporter;
  state.globals().getTable("t").traverse(exporter);
  std::string json = exporter.getJSON().c_str();

  filetest::ScratchDir dir;
  filetest::writeFile(dir / "t.json", json);
  std::string command = "python3 -c 'import json, sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1]))))' '" +
                        dir / "t.json" + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string back;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) back.append(buffer, n);
  // A nonzero exit status or empty output means Python could not read the exported text.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_FALSE(back.empty());

  LuaTable copy(&state);
  lua::JSONImporter importer(copy);
  util::traverseJSON(back.c_str(), importer);
  // The copy is stored as a global so the Lua function same() can compare the two tables key by
  // key in both directions.
  state.globals().setTable("copy", copy);
  run(state, "ok = same(t, copy)");
  EXPECT_EQ(luatest::global(state, "ok"), "true") << json << "\n" << back;
}

}  // namespace
