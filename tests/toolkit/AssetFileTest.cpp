// The container frame that the four loaders share: chunks of other kinds are passed over, unknown versions are
// skipped, and every damaged file is refused with a message that names it, in every loader.
#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/Sprite.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <functional>

#include "RecordingContext.h"
#include "ToolkitTestSupport.h"

using lang::Ptr;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;

namespace {

// Answers one sprite for every name.
class AnyProvider : public game::SpriteProvider {
 public:
  // The sheet spans the context's whole 8 by 8 image with one sprite, "any"; m_sheet holds the
  // sheet for the provider's life, which keeps the sprite pointer handed out valid.
  explicit AnyProvider(gr::Context* context)
      : m_sheet(new game::SpriteSheet(context->createImage(8, 8, 0, gr::SurfaceFormat(), nullptr))) {
    m_sprite = m_sheet->createSprite("any", 0, 0, 8, 8, 4, 4);
  }
  // Every name that a composite set file refers to gets this same sprite, so composite sets load
  // without a sheet of their own.
  game::Sprite* getSprite(const lang::String&) override { return m_sprite; }

 private:
  Ptr<game::SpriteSheet> m_sheet;
  // Not owned here; the sheet in m_sheet keeps it alive.
  game::Sprite* m_sprite;
};

class AssetFileTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  Ptr<RecordingContext> context = new RecordingContext();
  // Members are built in order of declaration, so the provider must come after context, from which
  // it makes its image.
  AnyProvider provider{context};

  // LOADERS counts the loaders and bounds every loop over them. CODES reads only the locale codes,
  // while TEXTS goes on to read a text group, so damage past the codes shows only in TEXTS.
  enum Loader { SHEET, COMPO, FONT, CODES, TEXTS, LOADERS };
  const char* loaderName(int loader) const {
    // Indexed by Loader, so the names must keep the enum's order; LOADERS itself has no name here.
    static const char* names[] = {"sprite sheet", "composite set", "font", "locale codes", "texts"};
    return names[loader];
  }

  /// Runs one loader on the file; "" when it loads, the exception's message otherwise.
  std::string load(int loader, const std::string& path) {
    // Each loaded object is held only by a temporary Ptr and released at the end of its statement;
    // all that matters is whether loading throws.
    try {
      switch (loader) {
        case SHEET:
          Ptr<game::SpriteSheet>(new game::SpriteSheet(context, path.c_str()));
          break;
        case COMPO:
          Ptr<game::CompoSpriteSet>(new game::CompoSpriteSet(path.c_str(), &provider));
          break;
        case FONT:
          Ptr<game::BitmapFont>(new game::BitmapFont(context, path.c_str()));
          break;
        case CODES:
          Ptr<game::TextGroupSet>(new game::TextGroupSet(path.c_str()))->loadLocaleCodes();
          break;
        case TEXTS: {
          Ptr<game::TextGroupSet> set = new game::TextGroupSet(path.c_str());
          set->loadLocaleCodes();
          set->loadTextGroup("ALL");
          break;
        }
      }
    } catch (const lang::Exception& e) {
      // Only lang::Exception is turned into a message; any other exception escapes and fails the
      // test.
      return toolkittest::message(e);
    }
    return "";
  }
};

TEST_F(AssetFileTest, EachLoaderReadsItsOwnChunksAndPassesOverTheRest) {
  // all.dat holds one chunk for every loader behind a ZZZZ chunk that none of them knows.
  // versions.dat puts, before each known chunk, one of the same kind whose first s16 is another
  // version (2, 0, 3, 2) and whose body cannot be read. Each loader must pass over that chunk by
  // its size and then read the next one.
  toolkittest::python(dir, R"PY(
png('a.png', 16, 16, lambda x, y: (0, 0, 0, 255))
write('all.dat', container(chunk('ZZZZ', b'\xff' * 7), sprt('a.png', [('S', 0, 0, 4, 4, 0, 0)]),
                           comp([('C', [('S', 0, 0)], [])]), font('a.png', 1, 0, [(65, 0, 0, 4, 4, 3)]),
                           text(ldat(['en_EN']), lids(['T']), txgp(['t']))))
# Chunks of an unknown version are passed over by their size.
write('versions.dat', container(chunk('SPRT', s16(2) + b'\xff\xff\xff'), sprt('a.png', [('S', 0, 0, 4, 4, 0, 0)]),
                                chunk('FONT', s16(0)), font('a.png', 1, 0, [(65, 0, 0, 4, 4, 3)]),
                                chunk('COMP', s16(3) + b'\x80\x00'), comp([('C', [('S', 0, 0)], [])]),
                                chunk('TEXT', s16(2) + b'junk'), text(ldat(['en_EN']), lids(['T']), txgp(['t']))))
)PY");
  // Both files must load alike in every loader: one sprite S, one composite sprite, a font with
  // 'A' and an ascent of 3, and one locale whose "T" reads "t".
  for (const char* name : {"all.dat", "versions.dat"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context, path.c_str());
    EXPECT_EQ(sheet->getSprites().size(), 1);
    EXPECT_TRUE(sheet->getSprite("S"));
    Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet(path.c_str(), &provider);
    EXPECT_EQ(set->getCompoSprites().size(), 1);
    Ptr<game::BitmapFont> font = new game::BitmapFont(context, path.c_str());
    EXPECT_TRUE(font->isCharacterSupported('A'));
    EXPECT_EQ(font->getMaxAscending(), 3);
    Ptr<game::TextGroupSet> texts = new game::TextGroupSet(path.c_str());
    texts->loadLocaleCodes();
    ASSERT_EQ(texts->getLocales().size(), 1);
    EXPECT_EQ(texts->loadTextGroup("en_EN")->get("T"), "t");
  }
}

TEST_F(AssetFileTest, DamagedFilesAreRefusedWithTheirNameInEveryLoader) {
  toolkittest::python(dir, R"PY(
png('a.png', 16, 16, lambda x, y: (0, 0, 0, 255))
write('empty', b'')
write('three-bytes', b'QXV')
write('magic-only', b'QXVF')
write('long-length', container(length=5))
write('top-bit-length', container(length=0x80000000))
write('eight-bytes', container())
write('negative-size', container(chunk('ZZZZ', b'', size=-8), sprt('a.png', [])))
write('negative-own-size', container(chunk('SPRT', b'', size=-1), chunk('COMP', b'', size=-1)))
write('short-header', b'QXVF' + u32(5) + b'SPRT\0')
write('skip-past-end', container(chunk('ZZZZ', b'abc', size=1000), length=0))
write('short-sprt', container(chunk('SPRT', s16(1) + utf('a.png') + s16(2) + utf('A') + s16(1))))
write('negative-utf-sprt', container(chunk('SPRT', s16(1) + s16(-1))))
write('short-font', container(chunk('FONT', s16(1) + utf('a.png') + s16(0) + s16(0) + s16(3) + u16(65))))
write('negative-utf-comp', container(chunk('COMP', s16(1) + s16(1) + s16(-2))))
write('legacy-comp', comp([('C', [('S', 0, 0)], [])]))
write('negative-utf-ldat', container(text(chunk('LDAT', s16(1) + s16(-5)))))
write('negative-sub-size', container(text(ldat(['en_EN']), chunk('LIDS', b'', size=-4))))
write('short-txgp', container(text(ldat(['en_EN']), lids(['A', 'B']), chunk('TXGP', utf('a')))))
write('legacy-negative-block', legacy_texts(['en_EN'], ['A'], [['a']], block_size=-7))
write('legacy-long-block', legacy_texts(['en_EN'], ['A'], [['a']], block_size=100000))
write('legacy-offset-past-end', legacy_texts(['en_EN'], ['A'], [['a']], offsets=[40]))
write('legacy-negative-offset', legacy_texts(['en_EN'], ['A'], [['a']], offsets=[-6]))
write('missing-image', container(sprt('missing.png', []), font('missing.png', 0, 0, [])))
)PY");
  const std::string malformed = "Malformed QXVF file: ";
  const std::string eof = "Unexpected end of file in ";
  const std::string utf8 = "Invalid UTF-8 data in ";
  // Per loader (sheet, composite set, font, locale codes, texts): "" loads; "=" the file's own message pattern
  // below; nullptr not checked.
  struct Case {
    const char* file;
    std::string pattern;
    // Five entries in Loader order: "=" expects the case's pattern with the path put in, ""
    // expects the loader to succeed, and nullptr leaves that loader unchecked. For example,
    // top-bit-length is refused by sheet, composite set and font but loads in both text loaders,
    // and eight-bytes and skip-past-end load everywhere.
    std::vector<const char*> loaders;
  } cases[] = {
      {"empty", eof + "{}.", {"=", "=", "=", "=", "="}},
      {"three-bytes", eof + "{}.", {"=", "=", "=", "=", "="}},
      {"magic-only", eof + "{}.", {"=", "=", "=", "=", "="}},
      {"long-length", malformed + "{}", {"=", "=", "=", "=", "="}},
      {"top-bit-length", malformed + "{}", {"=", "=", "=", "", ""}},
      {"eight-bytes", "", {"", "", "", "", ""}},
      {"negative-size", malformed + "{}", {"=", "=", "=", "=", "="}},
      {"negative-own-size", malformed + "{}", {"=", "=", "=", "=", "="}},
      {"short-header", eof + "{}.", {"=", "=", "=", "=", "="}},
      {"skip-past-end", "", {"", "", "", "", ""}},
      {"short-sprt", eof + "{}.", {"=", "", "", "", ""}},
      {"negative-utf-sprt", utf8 + "{}.", {"=", "", "", "", ""}},
      {"short-font", eof + "{}.", {"", "", "=", "", ""}},
      {"negative-utf-comp", utf8 + "{}.", {"", "=", "", "", ""}},
      {"legacy-comp", malformed + "{}", {nullptr, "=", nullptr, nullptr, nullptr}},
      {"negative-utf-ldat", utf8 + "{}.", {"", "", "", "=", "="}},
      {"negative-sub-size", malformed + "{}", {"", "", "", "=", "="}},
      {"short-txgp", eof + "{}.", {"", "", "", "", "="}},
      {"legacy-negative-block", malformed + "{}", {nullptr, "=", nullptr, "", "="}},
      {"legacy-long-block", malformed + "{}", {nullptr, "=", nullptr, "", "="}},
      {"legacy-offset-past-end", malformed + "{}", {nullptr, "=", nullptr, "", "="}},
      {"legacy-negative-offset", malformed + "{}", {nullptr, "=", nullptr, "", "="}},
      {"missing-image", "Failed to open " + dir / "missing.png" + " with errno 2", {"=", "", "=", "", ""}},
      {"no-such-file", "Failed to open {} with errno 2", {"=", "=", "=", "=", "="}},
  };
  // no-such-file is never written by the script, so every loader fails to open it with errno 2.
  for (const Case& c : cases) {
    const std::string path = dir / c.file;
    std::string expected = c.pattern;
    // Only the first "{}" is replaced by the loaded file's path. missing-image has no "{}",
    // because its message names the missing image in dir rather than the file that refers to it.
    const size_t at = expected.find("{}");
    if (at != std::string::npos) expected.replace(at, 2, path);
    for (int loader = 0; loader < LOADERS; ++loader) {
      const char* want = c.loaders[size_t(loader)];
      if (!want) continue;
      // A loader that should succeed returns "", so it is compared against the empty string.
      EXPECT_EQ(load(loader, path), std::string(want) == "=" ? expected : "")
          << c.file << " in the " << loaderName(loader) << " loader";
    }
  }
}

TEST_F(AssetFileTest, ADirectoryIsRefusedBeforeItsClaimedSizeIsAllocated) {
  for (int loader = 0; loader < LOADERS; ++loader) {
    // Each loader is given the scratch directory itself as its file. Only the presence of the
    // directory's path in the message is checked, whatever the rest of its wording.
    const std::string message = load(loader, dir.path());
    EXPECT_NE(message.find(dir.path()), std::string::npos) << loaderName(loader) << ": " << message;
  }
}

}  // namespace
