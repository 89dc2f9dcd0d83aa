// User property sets: property texts by node name, and the check of their keys against an allowed list.
#include <gtest/gtest.h>
#include <hgr/UserPropertySet.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include <initializer_list>
#include <string>
#include <vector>

using hgr::UserPropertySet;
using lang::String;

namespace {

// Flattens a thrown exception's message into a std::string so the tests can compare it with plain
// literals.
std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

/// The message check() throws, or "" when it passes.
std::string checkMessage(const UserPropertySet& set, std::initializer_list<const char*> names) {
  // check() takes a pointer and a count, so the names are copied into contiguous storage; an empty
  // list passes a count of 0.
  std::vector<const char*> list(names);
  try {
    set.check(list.data(), int(list.size()));
    return "";
  } catch (const lang::Exception& e) {
    return message(e);
  }
}

}  // namespace

TEST(UserPropertySet, TextsByNodeName) {
  UserPropertySet set;
  // A default-constructed set has no table yet, and asking for an absent name still yields empty
  // text rather than an error.
  EXPECT_EQ(set.capacity(), 0);
  EXPECT_EQ(set.get("missing"), "");
  set[String("Box")] = "billboard=1";
  EXPECT_EQ(set.get("Box"), "billboard=1");
  EXPECT_EQ(set.size(), 1);

  UserPropertySet sized(100);
  // Asking for room for 100 entries reports a capacity of 131, so the constructor's argument is
  // not kept as the capacity.
  EXPECT_EQ(sized.capacity(), 131);
  EXPECT_EQ(sized.get("missing"), "");
}

TEST(UserPropertySet, CheckAcceptsOnlyListedLowerCaseKeys) {
  UserPropertySet empty;
  // With no entries there is nothing to refuse, so even an empty allowed list passes.
  EXPECT_EQ(checkMessage(empty, {}), "");

  UserPropertySet set;
  // The expected messages show how check() reads this text: the key "PerspectiveCorrection" is
  // lowered to "perspectivecorrection", the spaces around "=" are dropped, and the text after "--"
  // is left out; "Plain" has no keys, so it is never reported.
  set[String("Box")] = "billboard=1\nPerspectiveCorrection = 50 -- a comment\n";
  set[String("Plain")] = "";
  struct {
    std::initializer_list<const char*> allowed;
    const char* expected;
  } cases[] = {
      {{"billboard", "perspectivecorrection"}, ""},
      {{"perspectivecorrection", "billboard", "time"}, ""},
      {{"billboard"}, "\"Box\" has unsupported type of property: perspectivecorrection=50"},
      {{"Billboard", "perspectivecorrection"}, "\"Box\" has unsupported type of property: billboard=1"},
      {{}, "\"Box\" has unsupported type of property: billboard=1"},
  };
  // Order and extra allowed names do not matter, but "Billboard" does not match the lowered key,
  // and the first refused key is reported with its value.
  for (const auto& c : cases) EXPECT_EQ(checkMessage(set, c.allowed), c.expected);
  // Lowering the keys for the check does not change the stored text.
  EXPECT_EQ(set.get("Box"), "billboard=1\nPerspectiveCorrection = 50 -- a comment\n");  // unchanged
}

TEST(UserPropertySet, UnreadableTextNamesTheNode) {
  UserPropertySet set;
  // A line without "=" cannot be read, and the resulting IOException must mention the node by
  // name.
  set[String("Lamp")] = "intensity 5\n";
  const char* allowed[] = {"intensity"};
  try {
    set.check(allowed, 1);
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_NE(message(e).find("\"Lamp\""), std::string::npos) << message(e);
  }
}
