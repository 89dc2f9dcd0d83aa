// Localised texts read from files that an independent writer made (container and legacy layouts): locale lists,
// loading and releasing groups, the id fallback, the failures, and the token formatter.
#include <game/TextFormatter.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "ToolkitTestSupport.h"

using game::TextFormatter;
using game::TextGroup;
using game::TextGroupSet;
using lang::Ptr;
using toolkittest::message;
using toolkittest::ScratchDir;

namespace {

// Copies the strings into a std::vector so that whole lists compare and print in EXPECT_EQ.
std::vector<std::string> strings(const lang::Array<lang::String>& array) {
  std::vector<std::string> out;
  for (const lang::String& s : array) out.push_back(s.c_str());
  return out;
}

class TextGroupSetTest : public ::testing::Test {
 protected:
  ScratchDir dir;

  // Every test rewrites all the files in its own scratch directory. texts.dat places an unrelated
  // chunk before the text chunk and a NOTE chunk inside it, and loading has to skip both.
  void SetUp() override {
    toolkittest::python(dir, R"PY(
locales = ['en_EN', 'fi_FI', 'de_DE']
ids = ['PLAY', 'QUIT', 'WELCOME']
texts = [['Play', 'Quit', 'Welcome, {NAME}!'], ['Pelaa', 'Lopeta', 'Tervetuloa'], ['Spielen', 'Beenden', 'Willkommen']]
write('texts.dat', container(chunk('SPRT', b'other chunks come first'),
                             text(ldat(locales), lids(ids), chunk('NOTE', b'passed over'),
                                  *[txgp(t) for t in texts])))
write('legacy.dat', legacy_texts(locales, ids, texts))
# Two locales, one text list: the second locale has no texts.
write('short.dat', container(text(ldat(['en_EN', 'fi_FI']), lids(['A']), txgp(['a']))))
# The ids of a later LIDS serve the lists after it.
write('relist.dat', container(text(ldat(['en_EN', 'fi_FI']), lids(['A']), txgp(['a']), lids(['B', 'C']),
                                   txgp(['b', 'c']))))
write('two-ldat.dat', container(text(ldat(['xx']), ldat(['en_EN', 'sv_SE']))))
write('no-lids.dat', container(text(ldat(['en_EN', 'fi_FI']), txgp(['x']), lids(['A']), txgp(['a']))))
write('empty-lids.dat', container(text(ldat(['en_EN', 'fi_FI']), lids([]), txgp([]), lids(['A']), txgp(['a']))))
write('no-locales.dat', container(text(lids(['A']))))
# A locale count byte of 200 reads as -56: no locales.
write('legacy-200.dat', legacy_texts(['en_EN'], ['A'], [['a']], count=200))
# Legacy files whose offsets point 100 locales at one block of 1000 texts, or each 2 bytes (one empty text)
# further into it.
def pointed(shift):
    n, ids = 100, ['T%d' % k for k in range(1000)]
    block = u8(n) + b''.join(utf('L%d' % i) for i in range(n))
    head = u8(0x42) + s32(len(block)) + block + utfs(ids)
    table_end = len(head) + 4 * n
    blob = b''.join(utf('text %d' % k if shift == 0 else '') for k in range(1000 + n))
    return head + b''.join(s32(table_end + shift * i - (len(head) + 4 * (i + 1))) for i in range(n)) + blob
write('legacy-shared.dat', pointed(0))
write('legacy-overlapping.dat', pointed(2))
# A negative length passes the text loader's signed test.
write('negative-length.dat', container(text(ldat(['en_EN']), lids(['A']), txgp(['a'])), length=0x80000000))
)PY");
  }

  // Reads the locale list first; each test loads groups only after this call.
  Ptr<TextGroupSet> set(const char* name) {
    Ptr<TextGroupSet> s = new TextGroupSet((dir / name).c_str());
    s->loadLocaleCodes();
    return s;
  }
};

TEST_F(TextGroupSetTest, ContainerAndLegacyFilesGiveTheSameTexts) {
  for (const char* name : {"texts.dat", "legacy.dat"}) {
    SCOPED_TRACE(name);
    Ptr<TextGroupSet> texts = set(name);
    EXPECT_EQ(strings(texts->getLocales()), (std::vector<std::string>{"en_EN", "fi_FI", "de_DE"}));
    struct {
      const char* locale;
      const char* play;
      const char* welcome;
    } cases[] = {
        {"fi_FI", "Pelaa", "Tervetuloa"}, {"de_DE", "Spielen", "Willkommen"}, {"en_EN", "Play", "Welcome, {NAME}!"}};
    // The locales are asked for out of file order, so each group is looked up by its name rather
    // than taken in sequence.
    for (const auto& c : cases) {
      TextGroup* group = texts->loadTextGroup(c.locale);
      ASSERT_TRUE(group) << c.locale;
      // getTextGroup hands back the very group that loadTextGroup returned.
      EXPECT_EQ(texts->getTextGroup(c.locale), group);
      EXPECT_EQ(group->get("PLAY"), c.play);
      EXPECT_EQ(group->get("WELCOME"), c.welcome);
    }
  }
}

TEST_F(TextGroupSetTest, LocaleListsAndTheTextListsThatBelongToThem) {
  // A second locale list replaces the first.
  EXPECT_EQ(strings(set("two-ldat.dat")->getLocales()), (std::vector<std::string>{"en_EN", "sv_SE"}));
  // A count of 200 read as a signed byte is -56, which gives no locales.
  EXPECT_TRUE(set("legacy-200.dat")->getLocales().size() == 0);
  // A length field of 0x80000000 still lets the locale list be read.
  EXPECT_EQ(strings(set("negative-length.dat")->getLocales()), (std::vector<std::string>{"en_EN"}));

  Ptr<TextGroupSet> relist = set("relist.dat");
  EXPECT_EQ(relist->loadTextGroup("fi_FI")->get("C"), "c");
  lang::Array<lang::String> ids;
  relist->getTextGroup("fi_FI")->getIDs(ids);
  // The fi_FI list takes only the two ids of the later LIDS, so its group holds B and C but not A.
  EXPECT_EQ(ids.size(), 2);

  // The file holds no list for fi_FI: nothing is loaded for it.
  Ptr<TextGroupSet> shortSet = set("short.dat");
  EXPECT_EQ(shortSet->loadTextGroup("fi_FI"), nullptr);
  try {
    shortSet->getTextGroup("fi_FI");
    ADD_FAILURE() << "a group without texts was found";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Trying to get TextGroup for language which is not loaded. Language: \"fi_FI\"");
  }
  // ALL still loads the locales that do have lists and answers with the first locale's group.
  EXPECT_EQ(shortSet->loadTextGroup("ALL")->get("A"), "a");
}

TEST_F(TextGroupSetTest, AllLoadsEveryLocaleAndReleaseDropsGroups) {
  Ptr<TextGroupSet> texts = set("texts.dat");
  // ALL loads every locale and returns the group of the first one, en_EN.
  TextGroup* first = texts->loadTextGroup("ALL");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get("QUIT"), "Quit");
  EXPECT_EQ(texts->getTextGroup("de_DE")->get("QUIT"), "Beenden");
  texts->releaseTextGroup("fi_FI");
  // Releasing an already released locale is accepted without effect, and the other groups stay
  // loaded.
  texts->releaseTextGroup("fi_FI");
  EXPECT_THROW(texts->getTextGroup("fi_FI"), lang::Exception);
  EXPECT_EQ(texts->getTextGroup("de_DE")->get("QUIT"), "Beenden");
  texts->releaseTextGroup("ALL");
  EXPECT_THROW(texts->getTextGroup("de_DE"), lang::Exception);
  // Releasing ALL a second time, when no groups are loaded, is accepted as well.
  texts->releaseTextGroup("ALL");

  Ptr<TextGroupSet> none = set("no-locales.dat");
  // When a file lists no locales, ALL has nothing to load and returns null.
  EXPECT_EQ(none->loadTextGroup("ALL"), nullptr);
  Ptr<TextGroupSet> legacy = set("legacy.dat");
  EXPECT_EQ(legacy->loadTextGroup("ALL")->get("PLAY"), "Play");
  EXPECT_EQ(legacy->getTextGroup("fi_FI")->get("QUIT"), "Lopeta");
}

TEST_F(TextGroupSetTest, LegacyLocalesPointedAtOneBlockShareItsTexts) {
  // Read once for all 100 locales, not 100 times: the memory stays a small multiple of the file.
  Ptr<TextGroupSet> shared = set("legacy-shared.dat");
  ASSERT_EQ(100, shared->getLocales().size());
  TextGroup* first = shared->loadTextGroup("ALL");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first->get("T999"), "text 999");
  // Every locale gets the same group object, not a copy of its own.
  for (const char* locale : {"L1", "L50", "L99"}) EXPECT_EQ(first, shared->getTextGroup(locale)) << locale;
  EXPECT_EQ(shared->loadTextGroup("L7")->get("T3"), "text 3") << "one locale alone reads the same texts";

  // Blocks that overlap, each one text further on, would hold 100 x 1000 texts from 6 KB: malformed.
  Ptr<TextGroupSet> overlapping = set("legacy-overlapping.dat");
  // Taken together, the overlapping blocks are rejected as malformed with an IOException.
  EXPECT_THROW(overlapping->loadTextGroup("ALL"), io::IOException);
  EXPECT_EQ(overlapping->loadTextGroup("L3")->get("T0"), "") << "one locale alone is well formed";
}

TEST_F(TextGroupSetTest, LocalesOutsideTheListAndListsWithoutIdsFail) {
  // en_EN is loaded first so that the last check can show it survived the failed calls.
  Ptr<TextGroupSet> texts = set("texts.dat");
  texts->loadTextGroup("en_EN");
  struct {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { texts->loadTextGroup("xx_XX"); },
       "Trying to load TextGroup for language not present in data file. Language: \"xx_XX\""},
      {[&] { texts->releaseTextGroup("en"); },
       "Trying to release TextGroup for language not present in data file. Language: \"en\""},
      {[&] { texts->getTextGroup("EN_EN"); },
       "Trying to get TextGroup for language not present in data file. Language: \"EN_EN\""},
      {[&] { texts->getTextGroup("fi_FI"); },
       "Trying to get TextGroup for language which is not loaded. Language: \"fi_FI\""},
      // Before any ids, also when the locale asked for has its list later.
      {[&] { set("no-lids.dat")->loadTextGroup("fi_FI"); },
       "Missing LIDS chunk before TXGP chunk in file " + dir / "no-lids.dat"},
      {[&] { set("empty-lids.dat")->loadTextGroup("fi_FI"); },
       "Missing LIDS chunk before TXGP chunk in file " + dir / "empty-lids.dat"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no failure; expected " << c.expected;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), c.expected);
    }
  }
  // The failed loads changed nothing.
  EXPECT_EQ(texts->getTextGroup("en_EN")->get("PLAY"), "Play");
}

TEST(TextGroup, MissingIdsAnswerThemselvesAndAreRemembered) {
  Ptr<TextGroup> group = new TextGroup();
  group->set("A", "alpha");
  // A missing id answers with the id itself and is stored under that id.
  const lang::String& missing = group->get("NOPE");
  EXPECT_EQ(missing, "NOPE");
  // Many more stored ids make the table grow; the reference handed out stays good.
  for (int i = 0; i < 200; ++i) group->get(lang::String(std::to_string(i).c_str()));
  EXPECT_EQ(missing, "NOPE");
  lang::Array<lang::String> ids;
  group->getIDs(ids);
  // The 202 ids are A, NOPE and the 200 numbers, all stored by get.
  EXPECT_EQ(ids.size(), 202);

  TextFormatter formatter;
  // getFormatted with a missing id returns an empty string and, unlike get, stores nothing, so the
  // count stays at 202.
  EXPECT_EQ(group->getFormatted("ALSO_MISSING", formatter), "");
  group->getIDs(ids);
  EXPECT_EQ(ids.size(), 202);
  EXPECT_EQ(group->getFormatted("A", formatter), "alpha");
}

// A pair flagged as an id is replaced by that id's text in the group; when the group is null or
// lacks the id, the id itself is inserted.
TEST(TextFormatter, ReplacesTokensByTextsOrIds) {
  Ptr<TextGroup> group = new TextGroup();
  group->set("GREETING", "Hello {NAME}, {NAME}!");
  group->set("PLAYER", "Tarja");
  struct {
    std::vector<std::tuple<const char*, const char*, bool>> pairs;
    const char* text;
    const TextGroup* group;
    const char* expected;
  } cases[] = {
      {{{"{NAME}", "Ana", false}}, "Hello {NAME}, {NAME}!", group, "Hello Ana, Ana!"},
      {{{"{NAME}", "PLAYER", true}}, "Hello {NAME}, {NAME}!", group, "Hello Tarja, Tarja!"},
      {{{"{NAME}", "PLAYER", true}}, "{NAME}", nullptr, "PLAYER"},
      {{{"{NAME}", "UNKNOWN", true}}, "<{NAME}>", group, "<UNKNOWN>"},
      // A replacement holding its own token is inserted once per occurrence.
      {{{"x", "xx", false}}, "axbx", group, "axxbxx"},
      {{{"", "boom", false}, {"a", "b", false}}, "aaa", group, "bbb"},
      {{{"{A}", "1", false}, {"{B}", "2", false}}, "{A}{B}{A}", group, "121"},
      {{}, "plain", group, "plain"},
  };
  for (const auto& c : cases) {
    TextFormatter formatter;
    for (const auto& [token, replacement, isId] : c.pairs) formatter.addPair(token, replacement, isId);
    EXPECT_EQ(formatter.format(c.text, c.group), c.expected) << c.text;
  }
  TextFormatter formatter;
  formatter.addPair("{NAME}", "first", false);
  // A later pair for the same token wins over the earlier one, so the greeting uses PLAYER's text.
  formatter.addPair("{NAME}", "PLAYER", true);
  EXPECT_EQ(group->getFormatted("GREETING", formatter), "Hello Tarja, Tarja!");
  formatter.removePair("{NAME}");
  // After the removals no pair is left for the token, and removing it again is accepted without
  // effect.
  formatter.removePair("{NAME}");
  EXPECT_EQ(group->getFormatted("GREETING", formatter), "Hello {NAME}, {NAME}!");
}

}  // namespace
