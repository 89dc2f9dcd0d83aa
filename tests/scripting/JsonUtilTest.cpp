// The JSON tools: the walk and its events, the writer (checked against Python's json module both ways), the
// order-insensitive hash, the difference of two documents (applied as a merge patch by Python), and the
// read-only tree accessor.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <util/JSONHash.h>
#include <util/JSONObject.h>
#include <util/JSONWriter.h>
#include <util/diffJSON.h>
#include <util/traverseJSON.h>

#include <cstdio>
#include <string>
#include <vector>

#include "streams/FileTestSupport.h"

namespace {

std::string written(const char* json) {
  util::JSONWriter writer;
  util::traverseJSON(json, writer);
  return writer.getText().c_str();
}

/// Every event as a line of text.
class Recorder : public util::JSONVisitor {
 public:
  std::vector<std::string> events;
  static std::string k(const char* key) { return key ? std::string(key) : "~"; }
  void visit(const char* key, const char* value) override { events.push_back(k(key) + "=s:" + value); }
  void visit(const char* key, double value) override { events.push_back(k(key) + "=n:" + std::to_string(value)); }
  void visit(const char* key, bool value) override { events.push_back(k(key) + (value ? "=true" : "=false")); }
  void visit(const char* key) override { events.push_back(k(key) + "=null"); }
  void startObject(const char* key) override { events.push_back(k(key) + "{"); }
  void endObject() override { events.push_back("}"); }
  void startArray(const char* key) override { events.push_back(k(key) + "["); }
  void endArray() override { events.push_back("]"); }
  void start() override { events.push_back("start"); }
  void end() override { events.push_back("end"); }
};

/// Runs python3 on the script with the arguments; returns its standard output, or "FAILED <status>".
std::string python(const filetest::ScratchDir& dir, const std::string& script, const std::string& args) {
  filetest::writeFile(dir / "check.py", script);
  std::string command = "python3 '" + dir / "check.py" + "' " + args;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "FAILED popen";
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  return status == 0 ? out : "FAILED " + std::to_string(status) + ": " + out;
}

TEST(JsonWalk, EventsInDocumentOrder) {
  Recorder r;
  util::traverseJSON(R"({"a":1.5,"b":[true,null,"x",{"c":false}],"d":{}})", r);
  EXPECT_EQ(r.events, (std::vector<std::string>{"start", "a=n:1.500000", "b[", "~=true", "~=null", "~=s:x", "~{",
                                                "c=false", "}", "]", "d{", "}", "end"}));
  // The root itself gives no event: an array root looks like an object root.
  Recorder a;
  util::traverseJSON("[1,\"t\"]", a);
  EXPECT_EQ(a.events, (std::vector<std::string>{"start", "~=n:1.000000", "~=s:t", "end"}));
  Recorder none;
  util::traverseJSON(static_cast<const char*>(nullptr), none);
  util::traverseJSON(static_cast<const cJSON*>(nullptr), none);
  EXPECT_TRUE(none.events.empty());

  try {
    util::traverseJSON(R"({"a" 1})", none);
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(filetest::message(e), "JSON parsing failed here: 1}");
  }
  // A long document gives an excerpt from the place of the fault, not the rest of the document; the cut
  // never splits a UTF-8 character.
  std::string big = "{\"a\" 1, \"b\": \"" + std::string(30, 'x') + "\xc3\xa9" + std::string(100000, 'y') + "\"}";
  try {
    util::traverseJSON(big.c_str(), none);
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(filetest::message(e), "JSON parsing failed here: 1, \"b\": \"" + std::string(30, 'x') + "...");
  }
}

TEST(JsonWriter, TextOfWalkedDocuments) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"a":1,"b":[true,null,"x"]})", R"({"a":1,"b":[true,null,"x"]})"},
      {R"({ "n" : 0.1 , "big" : 1e21, "neg": -2.5e-7, "i": 1.0, "z": -0 })",
       R"({"n":0.1,"big":1e+21,"neg":-2.5e-07,"i":1,"z":-0})"},
      // Sixteen digits would lose this one; seventeen are written.
      {R"({"sum":0.30000000000000004,"third":0.3333333333333333})",
       R"({"sum":0.30000000000000004,"third":0.3333333333333333})"},
      {R"({"s":"q\"s\/b\\\u0001\b\f\n\r\t\u007f"})", R"({"s":"q\"s\/b\\\u0001\b\f\n\r\t)"
                                                     "\x7f"
                                                     R"("})"},
      {R"({"utf8":"\u00e9\ud83d\ude00 é"})", "{\"utf8\":\"\xc3\xa9\xf0\x9f\x98\x80 \xc3\xa9\"}"},
      {R"({"e":{},"a":[],"n":[[],[{}]]})", R"({"e":{},"a":[],"n":[[],[{}]]})"},
      {R"({"k\"ey":1})", R"({"k\"ey":1})"},
      {"{}", "{}"},
  };
  for (auto const& c : cases) EXPECT_EQ(written(c.in), c.out) << c.in;

  // Numbers JSON cannot hold are written as null.
  util::JSONWriter w;
  w.start();
  w.visit("inf", 1.0 / 0.0);
  w.visit("nan", 0.0 / 0.0);
  w.end();
  EXPECT_EQ(w.getText(), R"({"inf":null,"nan":null})");
  EXPECT_EQ(util::JSONWriter::doubleToString(0.1), "0.1");
  EXPECT_EQ(util::JSONWriter::doubleToString(1e21), "1e+21");
}

// Python's json module reads what the writer wrote as the same data as the original text; what Python
// writes of it reads back here into the same text.
TEST(JsonWriter, PythonReadsTheSameDataAndBack) {
  const char* docs[] = {
      R"({"a":1,"b":[true,false,null,"x"],"c":{"d":{"e":[1,[2,[3]]]}}})",
      R"({"num":[0,1.5,-1e-300,1.7976931348623157e308,5e-324,9007199254740992,0.1,0.30000000000000004]})",
      R"({"text":["", "\"", "\\", "\/", "\b\f\n\r\t", "\u001f", "\u00e9", "\ud83d\ude00", "€ ü"]})",
      R"({"keys":{"":1,"with space":2,"\n":3,"é":4}})",
      R"({"deep":[[[[[[[[[[{"x":[{}]}]]]]]]]]]]})",
  };
  filetest::ScratchDir dir;
  std::string args;
  std::vector<std::string> ours;
  for (size_t i = 0; i < sizeof docs / sizeof *docs; ++i) {
    ours.push_back(written(docs[i]));
    filetest::writeFile(dir / ("orig" + std::to_string(i)), docs[i]);
    filetest::writeFile(dir / ("ours" + std::to_string(i)), ours.back());
    args += " '" + dir / ("orig" + std::to_string(i)) + "' '" + dir / ("ours" + std::to_string(i)) + "'";
  }
  std::string out = python(dir,
                           "import json, sys\n"
                           "a = sys.argv[1:]\n"
                           "for orig, ours in zip(a[0::2], a[1::2]):\n"
                           "    o = json.load(open(orig, encoding='utf-8'))\n"
                           "    w = json.load(open(ours, encoding='utf-8'))\n"
                           "    if o != w:\n"
                           "        print('DIFFERENT', orig, o, w)\n"
                           "        sys.exit(1)\n"
                           "    open(ours + '.py', 'w', encoding='utf-8').write(json.dumps(w))\n"
                           "print('same')\n",
                           args);
  ASSERT_EQ(out, "same\n");
  for (size_t i = 0; i < ours.size(); ++i) {
    std::string back = filetest::readFile(dir / ("ours" + std::to_string(i) + ".py"));
    EXPECT_EQ(written(back.c_str()), ours[i]) << back;
  }
}

TEST(JsonHash, OrderOfMembersDoesNotCountOrderOfElementsDoes) {
  auto hash = [](const char* json) {
    util::JSONHash h;
    util::traverseJSON(json, h);
    return h.getHash();
  };
  // h = 31 * h + byte, as Java's String.hashCode computes it for ASCII.
  EXPECT_EQ(util::JSONHash::hashFunction("abc"), 96354);
  EXPECT_EQ(util::JSONHash::hashFunction(""), 0);
  EXPECT_EQ(util::JSONHash::hashFunction("\xff"), 255);  // bytes count unsigned
  // One term per value and container: path, name and value text run together, hashed and mixed.
  EXPECT_EQ(hash(R"({"a":1})"), util::JSONHash::term("a1"));
  EXPECT_EQ(hash(R"({"a":[true]})"),
            int(unsigned(util::JSONHash::term("a")) + unsigned(util::JSONHash::term("a0true"))));
  // The mixing is MurmurHash3's 32-bit finaliser.
  EXPECT_EQ(util::JSONHash::term(""), 0);
  EXPECT_EQ(unsigned(util::JSONHash::term("a")), 0xe0371f19u) << std::hex << util::JSONHash::term("a");

  EXPECT_EQ(hash(R"({"a":1,"b":2})"), hash(R"({"b":2,"a":1})"));
  EXPECT_EQ(hash(R"({"o":{"x":"1","y":[1,2]},"p":null})"), hash(R"({"p":null,"o":{"y":[1,2],"x":"1"}})"));
  EXPECT_NE(hash("[1,2]"), hash("[2,1]"));
  EXPECT_NE(hash("[null,1]"), hash("[1,null]"));
  EXPECT_NE(hash("[[1],[2]]"), hash("[[2],[1]]"));
  EXPECT_NE(hash(R"([[1],2])"), hash(R"([2,[1]])"));
  EXPECT_NE(hash(R"({"a":1})"), hash(R"({"a":2})"));
  EXPECT_NE(hash(R"({"a":[1,2]})"), hash(R"({"a":[2,1]})"));
}

TEST(JsonDiff, DifferenceOfTwoDocuments) {
  struct Case {
    const char* from;
    const char* to;
    const char* diff;
  } cases[] = {
      {R"({"a":1,"b":2})", R"({"a":1,"b":3,"c":4})", R"({"b":3,"c":4})"},
      {R"({"a":1})", "{}", R"({"a":null})"},
      {R"({"a":1,"b":[1,{"x":2}]})", R"({"b":[1,{"x":2}],"a":1})", "{}"},
      {R"({"z":1,"b":1,"m":"s"})", R"({"a":2,"b":2,"z":1,"m":"t"})", R"({"a":2,"b":2,"m":"t"})"},
      {R"({"o":{"x":1,"y":2,"q":{"r":true}}})", R"({"o":{"y":5,"x":1,"q":{"r":true}}})", R"({"o":{"y":5}})"},
      {R"({"l":[1,2]})", R"({"l":[1,3]})", R"({"l":[1,3]})"},
      {R"({"l":[1,2]})", R"({"l":[1,2,3]})", R"({"l":[1,2,3]})"},
      // An element of another kind makes the arrays differ.
      {R"({"l":[1,true]})", R"({"l":[1,"1"]})", R"({"l":[1,"1"]})"},
      {R"({"a":1,"t":true})", R"({"a":"1","t":false})", R"({"a":"1","t":false})"},
      {R"({"a":{"x":1}})", R"({"a":[1]})", R"({"a":[1]})"},
      {"not json", R"({"a":1})", "{}"},
      {R"({"a":1})", "", "{}"},
  };
  filetest::ScratchDir dir;
  std::string args;
  int n = 0;
  for (auto const& c : cases) {
    std::string diff = util::diffJSON(c.from, c.to).c_str();
    EXPECT_EQ(diff, c.diff) << c.from << " -> " << c.to;
    if (c.from[0] != '{' || c.to[0] != '{') continue;
    std::string base = dir / std::to_string(n++);
    filetest::writeFile(base + ".from", c.from);
    filetest::writeFile(base + ".to", c.to);
    filetest::writeFile(base + ".diff", diff);
    args += " '" + base + "'";
  }
  // The difference is a merge patch: applied to the first document it gives the second.
  std::string out = python(dir,
                           "import json, sys\n"
                           "def apply(target, patch):\n"
                           "    if not isinstance(patch, dict):\n"
                           "        return patch\n"
                           "    target = dict(target) if isinstance(target, dict) else {}\n"
                           "    for k, v in patch.items():\n"
                           "        if v is None:\n"
                           "            target.pop(k, None)\n"
                           "        else:\n"
                           "            target[k] = apply(target.get(k), v)\n"
                           "    return target\n"
                           "for base in sys.argv[1:]:\n"
                           "    f, t, d = (json.load(open(base + e)) for e in ('.from', '.to', '.diff'))\n"
                           "    if apply(f, d) != t:\n"
                           "        print('WRONG', base, f, d, t)\n"
                           "        sys.exit(1)\n"
                           "print('applies')\n",
                           args);
  EXPECT_EQ(out, "applies\n");
}

TEST(JsonDiff, SortedObjectsKeepWorkingLinks) {
  cJSON* tree = cJSON_Parse(R"({"c":3,"a":{"z":1,"y":2},"b":[{"q":1,"p":2}]})");
  util::sortcJSON(tree);
  std::string keys;
  for (cJSON* child = tree->child; child; child = child->next) keys += child->string;
  EXPECT_EQ(keys, "abc");
  EXPECT_STREQ(cJSON_GetObjectItem(tree, "a")->child->string, "y");
  // Objects inside arrays keep their order.
  EXPECT_STREQ(cJSON_GetArrayItem(cJSON_GetObjectItem(tree, "b"), 0)->child->string, "q");
  // Appending after sorting goes to the end.
  cJSON_AddItemToObject(tree, "d", cJSON_CreateNumber(4));
  keys.clear();
  for (cJSON* child = tree->child; child; child = child->next) keys += child->string;
  EXPECT_EQ(keys, "abcd");
  cJSON_Delete(tree);
}

TEST(JsonObject, ReadingValues) {
  util::JSONObject doc(R"({"n":42,"f":2.5,"s":"text","arr":[7,"x",1.25],"o":{"inner":-3}})");
  ASSERT_FALSE(doc.isNull());
  EXPECT_TRUE(doc.isOwner());
  EXPECT_EQ(doc.getArraySize(), 5);
  EXPECT_EQ(doc.getInt("n", -1), 42);
  EXPECT_EQ(doc.getInt("s", -1), -1);  // a string is not a number
  EXPECT_EQ(doc.getInt("missing", -1), -1);
  EXPECT_FLOAT_EQ(doc.getFloat("f", 0), 2.5f);
  EXPECT_FLOAT_EQ(doc.getFloat("s", 9), 9.f);
  EXPECT_STREQ(doc.getString("s"), "text");
  EXPECT_EQ(doc.getString("n"), nullptr);

  util::JSONObject arr = doc.getObject("arr");
  EXPECT_EQ(arr.getArraySize(), 3);
  EXPECT_EQ(arr.getIntAt(0), 7);
  EXPECT_EQ(arr.getIntAt(1), 0);
  EXPECT_EQ(arr.getIntAt(9), 0);
  EXPECT_STREQ(arr.getStringAt(1), "x");
  EXPECT_EQ(arr.getStringAt(0), nullptr);
  EXPECT_FLOAT_EQ(arr.getFloatAt(2), 1.25f);
  EXPECT_EQ(arr.getObjectAt(5).isNull(), true);
  EXPECT_EQ(doc.getObject("o").getInt("inner", 0), -3);

  util::JSONObject none = doc.getObject("missing");
  EXPECT_TRUE(none.isNull());
  EXPECT_TRUE(none.getObject("x").getObjectAt(0).isNull());
  EXPECT_EQ(none.getArraySize(), 0);
  EXPECT_EQ(none.getInt("x", 5), 5);
  EXPECT_TRUE(util::JSONObject::nullObject.isNull());

  EXPECT_TRUE(util::JSONObject("{broken").isNull());
  EXPECT_TRUE(util::JSONObject(static_cast<const char*>(nullptr)).isNull());
}

TEST(JsonObject, CopiesShareTheTreeAndFreeItOnce) {
  // The sanitizer build turns a double free or a read of a freed tree into a failure here.
  util::JSONObject inner;
  {
    util::JSONObject doc(R"({"a":{"b":"kept"}})");
    util::JSONObject copy(doc);
    util::JSONObject assigned(R"({"other":1})");
    assigned = doc;            // the tree it parsed goes, the shared one stays
    assigned = assigned;       // self-assignment
    doc = doc.getObject("a");  // the owner moves inside its own tree
    inner = copy.getObject("a");
    EXPECT_STREQ(doc.getString("b"), "kept");
  }
  // Every owner is gone; the element still holds the tree.
  EXPECT_STREQ(inner.getString("b"), "kept");

  // A view of a tree made elsewhere owns nothing.
  cJSON* tree = cJSON_Parse(R"({"v":1})");
  {
    util::JSONObject view(tree);
    EXPECT_FALSE(view.isOwner());
    util::JSONObject copy = view;
    EXPECT_EQ(copy.getInt("v", 0), 1);
  }
  EXPECT_EQ(cJSON_GetObjectItem(tree, "v")->valueint, 1);
  cJSON_Delete(tree);
}

}  // namespace
