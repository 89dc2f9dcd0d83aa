// Packaged scripts and data tables: the game logic and tables that the build packs with tools/datapack, the
// same form made independently with 7zz and openssl, the clear errors of a wrong key or a damaged file, the
// start-up assets and the locale.

#include <DynamicHandler.h>
#include <KeySetting.h>
#include <PackagedFile.h>
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <lang/AESUtil.h>
#include <lua/LuaException.h>
#include <shell/LogCapture.h>
#include <support/SystemFaults.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "GameTestSupport.h"

namespace {

using gametest::Harness;
using gametest::logHas;
using gametest::run;
using gametest::Sandbox;

// Packs the files of a folder into a 7z archive with 7zz, in the order given, and encrypts it with openssl:
// the packaged form made without any of the game's code.
void packIndependently(Sandbox& sandbox, const std::string& output, const std::vector<std::string>& names,
                       const std::vector<std::string>& texts) {
  // Each call gets its own folder under the sandbox data, and only the encrypted file named by
  // output is what the game later reads; the plain archive stays beside the text files.
  std::string folder = sandbox.data("independent");
  std::filesystem::create_directories(folder);
  std::string archive = folder + "/archive.7z";
  // Files are added one 7zz call at a time, so the archive's entries follow the order of names;
  // names and texts must have the same length, since texts is indexed by the same i.
  for (size_t i = 0; i < names.size(); ++i) {
    gametest::writeText(folder + "/" + names[i], texts[i]);
    // Running inside the folder keeps the entry names free of any directory part, and -bso0 -bsp0
    // turn off 7zz's normal and progress output so a failure's output holds only what went wrong.
    gametest::CommandResult added = run("cd " + folder + " && 7zz a -t7z -bso0 -bsp0 archive.7z " + names[i]);
    ASSERT_EQ(added.status, 0) << added.output;
  }
  // With -nosalt and an explicit -K and -iv, openssl uses the raw key from the sandbox's asset.key
  // and writes no salt header; the 32 hex zeros make a sixteen-byte IV of zero bytes.
  gametest::CommandResult sealed =
      run("openssl enc -aes-256-cbc -nosalt -K " + gametest::testKeyHex("asset.key") + " -iv " + std::string(32, '0') +
          " -in " + archive + " -out " + sandbox.data(output));
  ASSERT_EQ(sealed.status, 0) << sealed.output;
}

TEST(PackagedScripts, TheGameLogicCompilesIntoTheGameTableAndItsValuesUpdate) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.game->compile(h.app.path("scripts/gamelogic.lua"));
  EXPECT_TRUE(h.game->scriptsCompiled);
  // logicVersion and valuesUpdated are read from the game table, so they show both that the chunk
  // ran and that updateValues was called after it.
  EXPECT_EQ(h.game->getString("logicVersion"), "test 1");
  EXPECT_TRUE(h.game->getBoolean("valuesUpdated"));
  // Lua arrays start at 1, so calls[1] is the first call the test logic recorded: updateValues
  // comes before any other.
  EXPECT_EQ(h.evalLua("calls[1]"), "updateValues");
  // The chunk's globals are the game table's fields; the real globals stay untouched.
  EXPECT_FALSE(h.state->globals().isString("logicVersion"));
}

TEST(PackagedScripts, AFilePackedWith7zzAndOpensslCompilesTheSame) {
  Sandbox sandbox;
  packIndependently(sandbox, "scripts/independent.lua", {"logic.lua"},
                    {"origin = 'independent'\nfunction updateValues() updated = origin end\n"});
  Harness h(sandbox);
  h.game->compile(h.app.path("scripts/independent.lua"));
  EXPECT_TRUE(h.game->scriptsCompiled);
  // updated is set only inside updateValues, from the chunk's own origin, so this value needs the
  // chunk to have run and updateValues to have been called.
  EXPECT_EQ(h.game->getString("updated"), "independent");
}

TEST(PackagedScripts, OnlyTheArchivesFirstEntryIsCompiled) {
  Sandbox sandbox;
  packIndependently(sandbox, "scripts/two.lua", {"first.lua", "second.lua"},
                    {"function updateValues() which = 'first' end", "function updateValues() which = 'second' end"});
  // datapack's list reads the archive back with the same key, proving the entry order before the
  // game's choice is tested.
  gametest::CommandResult listed = run(std::string(DATAPACK) + " list --key-file " + sandbox.data("asset.key") + " " +
                                       sandbox.data("scripts/two.lua"));
  ASSERT_EQ(listed.status, 0) << listed.output;
  // The first line of the listing is compared; if there were no newline, find gives npos and
  // substr takes the whole output.
  ASSERT_EQ(listed.output.substr(0, listed.output.find('\n')), "first.lua") << listed.output;
  Harness h(sandbox);
  h.game->compile(h.app.path("scripts/two.lua"));
  EXPECT_EQ(h.game->getString("which"), "first");
}

// A packaged script that does not load fails with the file's name, the step and the reason, and the game is
// left without its logic: no updateValues, no activation calls.
TEST(PackagedScripts, AScriptThatDoesNotLoadIsReportedAndLeftOut) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(Sandbox&)> make;
    const char* expected;
  };
  // Only the first three cases change the sandbox, and they do it before the Harness is made: a
  // different key, a file truncated to 48 bytes, or an unencrypted text in place of the packaged
  // file.
  Case cases[] = {
      {"read with another key", "scripts/gamelogic.lua",
       [](Sandbox& s) { gametest::writeText(s.data("asset.key"), std::string(64, '7')); },
       "the key is wrong or the file is damaged"},
      {"cut short", "scripts/gamelogic.lua",
       [](Sandbox& s) { std::filesystem::resize_file(s.data("scripts/gamelogic.lua"), 48); },
       "the key is wrong or the file is damaged"},
      {"plain text", "scripts/gamelogic.lua",
       [](Sandbox& s) { gametest::writeText(s.data("scripts/gamelogic.lua"), "function updateValues() end"); },
       "the key is wrong or the file is damaged"},
      {"missing", "scripts/absent.lua", [](Sandbox&) {}, "Failed to open"},
      {"not Lua", "scripts/cases/notlua.lua", [](Sandbox&) {}, "Error while compiling Lua"},
      {"failing as it runs", "scripts/cases/runfails.lua", [](Sandbox&) {}, "arithmetic"},
      {"failing in updateValues", "scripts/cases/valuesfail.lua", [](Sandbox&) {}, "no values"},
      {"without updateValues", "scripts/cases/novalues.lua", [](Sandbox&) {}, "(calling updateValues)"},
  };
  // A fresh Sandbox and Harness for each case keep one case's damaged key or file from reaching
  // the next.
  for (Case& c : cases) {
    Sandbox sandbox;
    c.make(sandbox);
    Harness h(sandbox);
    // gameResumed is defined before compile so that the later activate(true) shows whether any
    // activation call reaches the script after a failed load.
    h.runLua("function gameResumed() resumed = true end");
    shelltest::LogCapture::clear();
    // The path is kept as a std::string because the message must start with exactly this text.
    std::string path = h.app.path(c.file).c_str();
    std::string message;
    testing::internal::CaptureStdout();
    try {
      h.game->compile(path.c_str());
    } catch (const lang::Exception& e) {
      message = testsupport::messageOf(e);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(h.game->scriptsCompiled) << c.what;
    // rfind with a start of 0 matches only at the beginning, so this checks the message's prefix.
    EXPECT_EQ(message.rfind("The game logic " + path + " did not load (", 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    // The caller says it: nothing is printed or logged on the way.
    EXPECT_EQ(printed, "") << c.what;
    EXPECT_TRUE(shelltest::LogCapture::lines().empty()) << c.what;
    // resumed stays unset after activation, so nothing of the failed logic, nor the test's
    // gameResumed, is called.
    h.game->activate(true);
    EXPECT_FALSE(h.game->isBoolean("resumed")) << c.what;
  }
}

// A wrong key passes the padding check about once in 256; what it then yields is no archive. Both refusals
// read the same, so a message never depends on that chance.
TEST(PackagedScripts, BytesThatDecryptToNoArchiveReadAsAWrongKey) {
  lang::Array<unsigned char> key, text, sealed;
  key.resize(32, 0x11);
  const std::string plain = "valid padding, but no archive";
  text.resize(int(plain.size()));
  std::copy(plain.begin(), plain.end(), text.data());
  lang::AESUtil(lang::AESUtil::KEYLENGTH_256).encrypt(key, text, sealed);
  // -1 leaves the ciphertext intact: it decrypts with the right key and valid padding, but the
  // plain text is no archive. The other pass flips one bit in the last byte, which garbles the
  // whole last block and so its padding. Both must give the same message.
  for (int damaged : {-1, sealed.size() - 1}) {
    lang::Array<unsigned char> bytes = sealed;
    if (damaged >= 0) bytes[damaged] ^= 0x40;
    try {
      // This overload takes bytes already in memory, with the name used only for the message.
      PackagedFile::open(bytes, "levels/9-9.lua", key);
      ADD_FAILURE() << "opened " << damaged;
    } catch (const lang::Exception& e) {
      EXPECT_NE(testsupport::messageOf(e).find(
                    "levels/9-9.lua does not decrypt with the asset key: the key is wrong or the file is damaged"),
                std::string::npos)
          << testsupport::messageOf(e);
    }
  }
}

TEST(PackagedScripts, PackagedFileErrorsNameTheFileAndNeverTheKey) {
  Sandbox sandbox;
  lang::Array<unsigned char> wrong;
  wrong.resize(32, 0x5A);
  try {
    PackagedFile::open(sandbox.data("scripts/stars.lua").c_str(), wrong);
    ADD_FAILURE() << "opened with a wrong key";
  } catch (const lang::Exception& e) {
    std::string message = testsupport::messageOf(e);
    EXPECT_NE(message.find(sandbox.data("scripts/stars.lua")), std::string::npos) << message;
    // The key is 32 bytes of 0x5A, so neither lower- nor upper-case hex of it may appear anywhere
    // in the message.
    EXPECT_EQ(message.find("5a5a"), std::string::npos) << message;
    EXPECT_EQ(message.find("5A5A"), std::string::npos) << message;
  }
}

// Memory that the system refuses while a packaged file is read (its bytes, their decryption, the text the
// archive holds), at any allocation, says nothing of the key or the file: the failure says memory.
TEST(PackagedScripts, MemoryRefusedWhileAPackagedFileIsReadIsToldAsMemory) {
  Sandbox sandbox;
  const lang::Array<unsigned char> key =
      KeySetting::read(sandbox.data(GameLua::ASSET_KEY_SETTING).c_str(), GameLua::ASSET_KEY_SETTING);
  const std::string path = sandbox.data("scripts/stars.lua");
  long refused = 0;
  // Pass n refuses the nth allocation made while the faults are in force; the loop ends at the
  // first n the open never reaches, where the open must succeed.
  for (long allocation = 1;; ++allocation) {
    SCOPED_TRACE(allocation);
    testsupport::Faults faults;
    faults.failAllocation = allocation;
    std::string message;
    bool reached = false;
    {
      // The inner block ends the fault injection before the EXPECT checks run, so the test's own
      // allocations are not refused.
      testsupport::SystemFaults inForce(faults);
      try {
        PackagedFile::open(path.c_str(), key);
      } catch (const lang::Exception& e) {
        message = testsupport::messageOf(e);
      }
      // Read while the faults are still in force: fewer allocations than the one to refuse means
      // nothing was refused in this pass.
      reached = testsupport::SystemFaults::allocationsAfterOpen() >= allocation;
    }
    if (!reached) {
      EXPECT_EQ(message, "");
      break;
    }
    EXPECT_EQ(message, "Packaged file " + path + " could not be read: the system refused it memory, errno 12 (" +
                           strerror(ENOMEM) + ")");
    ++refused;
  }
  // More than two refusals means the open was failed at three or more distinct allocations, not
  // just one.
  EXPECT_GT(refused, 2);
}

TEST(PackagedScripts, DataTablesLoadIntoANamedTableOrTheGameTable) {
  Sandbox sandbox;
  Harness h(sandbox);
  // count is set to 99 first, so it can show whether a load into a named table left the game table
  // alone.
  h.game->setNumber("count", 99);
  h.game->loadLuaFile("scripts/stars.lua", "starTable");
  EXPECT_EQ(h.evalLua("starTable.levels['1-2'][3]"), "4000");
  EXPECT_EQ(h.game->getNumber("count"), 99);

  // An empty table name merges the file into the game table, replacing fields of the same names.
  h.game->loadLuaFile("scripts/stars.lua", "");
  // Loading into the game table itself replaced count with the file's own value.
  EXPECT_EQ(h.game->getNumber("count"), 2);
  EXPECT_EQ(h.evalLua("levels['1-1'][1]"), "1000");
}

TEST(PackagedScripts, ADataTableThatDoesNotLoadIsLoggedAndThrown) {
  Sandbox sandbox;
  Harness h(sandbox);
  // A missing file, a chunk that fails as it runs and one that does not compile each have to be
  // both logged and thrown.
  for (const char* name : {"scripts/missing.lua", "scripts/cases/runfails.lua", "scripts/cases/notlua.lua"}) {
    shelltest::LogCapture::clear();
    EXPECT_THROW(h.game->loadLuaFile(name, "table"), lang::Exception) << name;
    EXPECT_TRUE(logHas(std::string("ERROR: Unable to load lua file ") + name)) << name;
  }
  // No failed load leaves the target table behind.
  EXPECT_FALSE(h.game->isTable("table"));
}

TEST(PackagedScripts, ObjectsLoadIntoATargetTable) {
  Sandbox sandbox;
  Harness h(sandbox);
  // With a name, the file's fields go into holder.helper, and that table's gamelua field is set to
  // the game table this.
  h.runLua("owner = 'the game' holder = {} loadLuaFileToObject('scripts/cases/object.lua', holder, 'helper')");
  EXPECT_EQ(h.evalLua("holder.helper.describe()"), "helper of the game");
  EXPECT_EQ(h.evalLua("_G.tostring(holder.helper.gamelua == this)"), "true");

  // With an empty name, the fields land directly in the given table and no gamelua field is added.
  h.runLua("flat = {} loadLuaFileToObject('scripts/cases/object.lua', flat, '')");
  EXPECT_EQ(h.evalLua("flat.kind"), "helper");
  EXPECT_EQ(h.evalLua("_G.tostring(flat.gamelua)"), "nil");

  // The arguments are tested before anything is read.
  for (const char* call : {"loadLuaFileToObject('scripts/cases/object.lua', 'holder', 'x')",
                           "loadLuaFileToObject(1, {}, 'x')", "loadLuaFileToObject('scripts/cases/object.lua', {})"}) {
    EXPECT_THROW(h.runLua(call), lua::LuaException) << call;
  }
}

TEST(PackagedScripts, CheckForLuaFileTellsWhetherTheFileOpens) {
  Sandbox sandbox;
  Harness h(sandbox);
  EXPECT_TRUE(h.game->checkForLuaFile("scripts/stars.lua"));
  EXPECT_FALSE(h.game->checkForLuaFile("scripts/absent.lua"));
  // A directory exists but does not open as a Lua file.
  EXPECT_FALSE(h.game->checkForLuaFile("scripts"));
}

TEST(PackagedScripts, StartUpAssetsLoadTheBlocksAndLimitTheTracks) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.game->setString("scriptPath", "scripts");
  h.game->setBoolean("wantAudio", true);
  h.game->compile(h.app.path("scripts/gamelogic.lua"));
  h.game->createAssets();
  EXPECT_EQ(h.evalLua("blockTable.themes.meadow.color.g"), "180");
  EXPECT_EQ(h.game->blockTable.getTable("damageFactors").size(), 1);
  // calls[2] follows updateValues from compile, so createAssets calls the logic's
  // createStartUpAssets.
  EXPECT_EQ(h.evalLua("calls[2]"), "createStartUpAssets");

  // Track 1 takes four clips that are not stopped; the fifth is refused.
  game::Resources* resources = h.res->getResources();
  ASSERT_NE(resources->getAudioOutput(), nullptr);
  std::vector<unsigned char> silence(4410 * 4, 0);
  ASSERT_NE(
      resources->createAudio("beep", silence.data(), int(silence.size()), audio::AudioConfiguration(2, 16, 44100)),
      nullptr);
  resources->startAudioOutput();
  // The last argument is the track; the fifth clip on track 1 returns -1, while track 4 still
  // takes one, so the limit is per track.
  for (int i = 0; i < 4; ++i) EXPECT_GE(resources->playAudio("beep", 1, true, 1), 0) << i;
  EXPECT_EQ(resources->playAudio("beep", 1, true, 1), -1);
  EXPECT_GE(resources->playAudio("beep", 1, true, 4), 0);
}

TEST(PackagedScripts, StartUpAssetsWithoutAnAudioOutputLeaveTheLimitsAlone) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.game->setString("scriptPath", "scripts");
  h.game->compile(h.app.path("scripts/gamelogic.lua"));
  shelltest::LogCapture::clear();
  h.game->createAssets();
  // wantAudio is never set here, so no audio output is made and only a warning is logged.
  EXPECT_TRUE(logHas("WARN: createStartUpAssets made no audio output"));
}

TEST(PackagedScripts, WithoutTheTextSetTheDefaultLocaleIsUsed) {
  Sandbox sandbox;
  Harness h(sandbox);
  shelltest::LogCapture::clear();
  h.game->getCurrentLocale();
  // With no TEXTS_BASIC group loaded, the locale falls back to en_EN and the missing group is
  // logged.
  EXPECT_TRUE(logHas("No text group set TEXTS_BASIC"));
  EXPECT_EQ(h.res->getResources()->getLocale(), "en_EN");
}

TEST(PackagedScripts, TheLocaleIsThePreferredLanguageTheTextsOffer) {
  Sandbox sandbox;
  std::string source = sandbox.data("texts.assets");
  gametest::writeText(source,
                      "texts fi_FI en_EN\n"
                      "text MENU_PLAY\n"
                      "  fi_FI \"Pelaa\"\n"
                      "  en_EN \"Play\"\n");
  gametest::CommandResult built = run(std::string(ASSETBUILD) + " " + source + " " + sandbox.data("TEXTS_BASIC.dat"));
  ASSERT_EQ(built.status, 0) << built.output;
  Harness h(sandbox);
  game::Resources* resources = h.res->getResources();
  ASSERT_NE(resources->createTextGroupSet(sandbox.data("TEXTS_BASIC.dat").c_str(), false), nullptr);
  // fi_FI is set beforehand so the check shows that getCurrentLocale replaces it with its own
  // choice among the texts' locales.
  resources->useLocale("fi_FI");
  h.runLua("getCurrentLocale()");
  EXPECT_EQ(resources->getLocale(), "en_EN");
  EXPECT_EQ(resources->getString("TEXTS_BASIC", "MENU_PLAY"), "Play");
}

TEST(PackagedScripts, TheDynamicHandlerIsMadeOnce) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.game->setString("imagePath", "images");
  h.runLua("createDynamicHandler('assets')");
  ASSERT_TRUE(h.game->isTable("assets"));
  EXPECT_EQ(h.game->dynamicHandler->imagePath, "images");
  try {
    // The second call must fail with its own message and leave the first handler and its assets
    // table as they were.
    h.runLua("createDynamicHandler('again')");
    ADD_FAILURE() << "a second handler was made";
  } catch (const lang::Exception& e) {
    EXPECT_NE(testsupport::messageOf(e).find("Dynamic asset handler already initialized"), std::string::npos);
  }
  EXPECT_FALSE(h.game->isTable("again"));
  EXPECT_EQ(h.evalLua("_G.type(assets.load)"), "function");
}

TEST(PackagedScripts, PrintGlobalsWalksTheGameTableAndLeavesTheStackAsItWas) {
  Sandbox sandbox;
  Harness h(sandbox);
  // A number key and a boolean key test that the walk over the game table handles keys that are
  // not strings.
  h.runLua("this[2.5] = 'number key' this[true] = 'boolean key' name = 'value'");
  int top = h.state->top();
  h.game->printGlobals();
  // The Lua stack top is compared before and after, so printGlobals must pop everything it pushes.
  EXPECT_EQ(h.state->top(), top);
  EXPECT_EQ(h.game->getString("name"), "value");
}

}  // namespace
