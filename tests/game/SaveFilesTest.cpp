// The player's save files: what the game writes reads back in openssl and a stock Lua, plain and encrypted
// saves are both read, damaged saves (also ones that loop or grow) start empty and are named in `nuked`, and
// a save cut off at any moment by a crash leaves the old file or the new one whole.

#include <FullCollection.h>
#include <KeySetting.h>
#include <SaveFile.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>
#include <shell/LogCapture.h>
#include <support/SystemFaults.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "GameTestSupport.h"

/// Code a test runs while a save is on its way: its bytes are written to the temporary file, which is not yet
/// renamed. Called once, from the next fsync.
std::function<void()> g_withinSave;

/// The suite's fsync, through which g_withinSave runs; the system's fsync does the rest.
extern "C" int fsync(int fd) {
  if (g_withinSave) {
    std::function<void()> within = std::move(g_withinSave);
    g_withinSave = nullptr;
    within();
  }
  return int(syscall(SYS_fsync, fd));
}

namespace {

using gametest::Harness;
using gametest::logHas;
using gametest::run;
using gametest::Sandbox;

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  testsupport::writeFile(path, bytes);
}

std::vector<unsigned char> bytesOf(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

/// The names in a directory.
std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// A save file's bytes, made in the sandbox.
struct SaveCase {
  const char* what;
  std::function<std::vector<unsigned char>(Sandbox&)> bytes;
};

TEST(SaveFiles, TheSettingsSavedAtTeardownDecryptWithOpensslAndReadBackInStockLua) {
  Sandbox sandbox;
  {
    Harness h(sandbox);
    h.runLua(R"(
      settings.volume = 0.5
      settings.name = "Pelaaja \"one\"\n"
      settings.levels = { { stars = 3, score = 12500 }, { stars = 2, score = 800.25 } }
      settings.flags = { music = false, sound = true }
      settings.nested = { deep = { deeper = "yes" } }
    )");
    h.destroyGame();
  }
  std::string text = sandbox.openWithOpenssl("settings.lua");
  ASSERT_FALSE(text.empty()) << "openssl could not decrypt the save";
  std::string textPath = sandbox.save("settings.txt"), check = sandbox.save("check.lua");
  gametest::writeText(textPath, text);
  gametest::writeText(check, R"(
    local f = assert(io.open(arg[1], "rb")) local text = f:read("*a") f:close()
    local chunk = assert(loadstring(text)) local t = {} setfenv(chunk, t) chunk()
    local equal = t.volume == 0.5 and t.name == "Pelaaja \"one\"\n" and t.levels[1].stars == 3
      and t.levels[1].score == 12500 and t.levels[2].score == 800.25 and t.flags.music == false
      and t.flags.sound == true and t.nested.deep.deeper == "yes"
    io.write(equal and "equal" or "different")
  )");
  gametest::CommandResult lua = run("lua5.1 " + check + " " + textPath);
  EXPECT_EQ(lua.status, 0) << lua.output;
  EXPECT_EQ(lua.output, "equal") << text;
}

TEST(SaveFiles, SavingAndLoadingRoundTripsThroughTheEncryptedForm) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua(R"(progress = { level = 7, unlocked = { "1-1", "1-2", [10] = "2-1" }, best = { ["1-1"] = 3.5 },
                           perfect = true, note = "a\0b" })");
  h.game->saveLuaFile("progress.lua", "progress", true);
  h.game->setTable("back", h.game->loadPersistentFile("progress.lua"));
  EXPECT_EQ(h.evalLua("back.level .. back.unlocked[2] .. back.unlocked[10] .. back.best['1-1']"), "71-22-13.5");
  EXPECT_EQ(h.evalLua("_G.tostring(back.perfect) .. #back.note"), "true3");
  EXPECT_EQ(h.game->getTable("nuked").size(), 0);
  // No temporary file is left.
  EXPECT_EQ(entriesOf(sandbox.save("")), std::set<std::string>{"progress.lua"});
}

// A save may hold its text unencrypted: the game reads it through the plain-text fallback, also when its
// length happens to be a multiple of 16 and its "decryption" gives garbage first.
TEST(SaveFiles, PlainAndForeignEncryptedSavesAreRead) {
  std::string sixteens = "volume = 0.25  \n";
  ASSERT_EQ(sixteens.size(), 16u);
  SaveCase cases[] = {
      {"plain text", [&](Sandbox&) { return bytesOf("volume = 0.25\nname = 'x'\n"); }},
      {"plain text of 32 bytes", [&](Sandbox&) { return bytesOf(sixteens + sixteens); }},
      {"encrypted by openssl", [&](Sandbox& s) { return s.sealWithOpenssl("volume = 0.25\n"); }},
  };
  for (SaveCase& c : cases) {
    Sandbox sandbox;
    writeBytes(sandbox.save("settings.lua"), c.bytes(sandbox));
    Harness h(sandbox);
    EXPECT_EQ(h.game->getTable("settings").getNumber("volume"), 0.25f) << c.what;
    EXPECT_EQ(h.game->getTable("nuked").size(), 0) << c.what;
  }
}

// A damaged save reads as an empty table and its name lands in `nuked`; start-up goes on, and the other save
// is not affected. A text that loops or grows without end is stopped by the read limits and counts as damaged;
// what it assigned before it failed is dropped.
TEST(SaveFiles, DamagedSavesStartEmptyAndAreNamedInNuked) {
  std::string doubling = "a = '0123456789abcdef'\n";
  for (int i = 0; i < 40; ++i) doubling += "a = a .. a\n";
  SaveCase cases[] = {
      {"ciphertext of a text that is not Lua", [](Sandbox& s) { return s.sealWithOpenssl("this is no lua!!"); }},
      {"random bytes, 64 of them",
       [](Sandbox&) {
         std::mt19937 random(7);
         std::vector<unsigned char> bytes(64);
         for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
         return bytes;
       }},
      {"no bytes at all", [&](Sandbox&) { return bytesOf(""); }},
      {"plain text with a syntax error", [&](Sandbox&) { return bytesOf("volume = = 1"); }},
      {"a text that fails as it runs", [&](Sandbox&) { return bytesOf("volume = 1\nlevel = nothing.here\n"); }},
      {"a text that loops", [&](Sandbox&) { return bytesOf("volume = 1\nwhile true do end\n"); }},
      {"an encrypted text that loops", [](Sandbox& s) { return s.sealWithOpenssl("volume = 1 while true do end"); }},
      {"a text that grows a string", [&](Sandbox&) { return bytesOf(doubling); }},
      {"a text that grows a table",
       [&](Sandbox&) { return bytesOf("t = {} i = 0 while true do i = i + 1 t[i] = i end"); }},
      {"a precompiled chunk",
       [](Sandbox& s) {
         gametest::writeText(s.save("source.lua"), "volume = 1\n");
         gametest::CommandResult compiled = run("luac5.1 -s -o " + s.save("chunk.out") + " " + s.save("source.lua"));
         EXPECT_EQ(compiled.status, 0) << compiled.output;
         return testsupport::readFile(s.save("chunk.out"));
       }},
  };
  for (SaveCase& c : cases) {
    Sandbox sandbox;
    writeBytes(sandbox.save("settings.lua"), c.bytes(sandbox));
    writeBytes(sandbox.save("highscores.lua"), sandbox.sealWithOpenssl("best = 900\n"));
    shelltest::LogCapture::clear();
    Harness h(sandbox);
    EXPECT_EQ(h.game->getTable("settings").size(), 0) << c.what;
    EXPECT_TRUE(h.game->getTable("nuked").getBoolean("settings.lua")) << c.what;
    EXPECT_EQ(h.game->getTable("nuked").size(), 1) << c.what;
    EXPECT_EQ(h.game->getTable("highscores").getNumber("best"), 900) << c.what;
    EXPECT_TRUE(logHas("WARN: The save file " + sandbox.save("settings.lua") + " is damaged")) << c.what;
  }
}

// A damaged save holds any bytes, and a script error quotes the ones near it: the warning shows them escaped,
// as one line of plain text.
TEST(SaveFiles, TheWarningOfADamagedSaveIsPlainText) {
  Sandbox sandbox;
  writeBytes(sandbox.save("settings.lua"), bytesOf("volume = 1\n\xEF\xBB\xBF\tlevel = 2\n"));
  shelltest::LogCapture::clear();
  Harness h(sandbox);
  std::vector<std::string> warnings;
  for (const std::string& line : shelltest::LogCapture::lines())
    if (line.find(" is damaged (") != std::string::npos) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("near '\\xEF'"), std::string::npos) << warnings[0];
  for (char c : warnings[0]) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << warnings[0];
}

/// The game, started with the faults in force for its start only.
std::unique_ptr<Harness> startWith(const testsupport::Faults& faults, Sandbox& sandbox) {
  testsupport::SystemFaults inForce(faults);
  return std::make_unique<Harness>(sandbox);
}

// A save text that converts a long numeral to a number over and over (8 MB of digits, negated 200 times: 1.6 GB
// of digits to scan) is stopped by its instruction bound, as every text that loops: each conversion counts its
// bytes. It is damaged and kept aside. The clock stands still, so that only what the text does can stop it.
TEST(SaveFiles, ASaveThatConvertsALongNumeralInALoopMeetsItsInstructionBound) {
  Sandbox sandbox;
  const std::string path = sandbox.save("settings.lua");
  const std::vector<unsigned char> text = bytesOf(
      "s = '1'\n"
      "for i = 1, 23 do s = s .. s end\n"
      "for i = 1, 200 do local x = -s end\n");
  writeBytes(path, text);
  testsupport::Faults faults;
  faults.file = "settings.lua";
  faults.clockStands = true;
  shelltest::LogCapture::clear();
  {
    std::unique_ptr<Harness> h = startWith(faults, sandbox);
    EXPECT_TRUE(h->game->getTable("nuked").getBoolean("settings.lua"));
    EXPECT_TRUE(
        logHas("WARN: The save file " + path + " is damaged (Lua code ran past its budget of 2000000 instructions"));
    h->destroyGame();
  }
  EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == text);
}

/// The files of a directory and their bytes.
std::map<std::string, std::vector<unsigned char>> contentsOf(const std::string& directory) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const std::string& name : entriesOf(directory)) files[name] = testsupport::readFile(directory + "/" + name);
  return files;
}

/// Saves of both names, plain or encrypted, and what a start that reads them shows of them.
void writeBothSaves(Sandbox& sandbox, bool encrypted) {
  const std::string settings = "volume = 0.25\nlevel = '2-3'\n", highscores = "best = 900\n";
  writeBytes(sandbox.save("settings.lua"), encrypted ? sandbox.sealWithOpenssl(settings) : bytesOf(settings));
  writeBytes(sandbox.save("highscores.lua"), encrypted ? sandbox.sealWithOpenssl(highscores) : bytesOf(highscores));
}
const char* const BOTH_SAVES_READ = "2-3 900";
/// The key of the sandbox's save files.
lang::Array<unsigned char> userKeyOf(Sandbox& sandbox) {
  return KeySetting::read(sandbox.data(GameLua::USER_KEY_SETTING).c_str(), GameLua::USER_KEY_SETTING);
}
/// A lookup of the save file that says it is missing (a failing card), though it is there.
testsupport::Faults lookupSaysMissing(const char* file) {
  testsupport::Faults faults;
  faults.file = file;
  faults.call = testsupport::Faults::LOOK_UP;
  faults.error = ENOENT;
  return faults;
}
std::string bothSaves(Harness& h) { return h.evalLua("settings.level .. ' ' .. highscores.best"); }

// A save that the system fails to look up, open or read (a card that fails, a file the game may not open, no
// descriptor left, a file system whose reads end before the size it gave) may well be whole: it is
// not damaged. The start stops with the file and the failure named, before anything is written; the file stays
// as it is, nothing is kept aside and nothing else in the save directory changes. The next start without the
// fault reads both saves as they were. The faults are put into the system's calls themselves.
TEST(SaveFiles, ASaveTheSystemCannotReadIsLeftAsItIsAndTheStartStops) {
  using testsupport::Faults;
  const struct {
    Faults::Call call;
    int error;           // put into the call
    int errorNumber;     // the error number the message names, 0 for none
    const char* failed;  // how the failure's own message starts, before the path
  } faults[] = {
      {Faults::LOOK_UP, EIO, EIO, "Failed to look up "},
      {Faults::LOOK_UP, EACCES, EACCES, "Failed to look up "},
      {Faults::OPEN, EACCES, EACCES, "Failed to open "},
      {Faults::OPEN, EIO, EIO, "Failed to open "},
      {Faults::OPEN, EMFILE, EMFILE, "Failed to open "},
      {Faults::OPEN, ENFILE, ENFILE, "Failed to open "},
      // The lookup found a regular file: an open that then finds none, or no regular file, contradicts it.
      {Faults::OPEN, ENOENT, ENOENT, "Failed to open "},
      {Faults::OPEN, ELOOP, 0, "Failed to open "},
      {Faults::OPEN, ENXIO, 0, "Failed to open "},
      {Faults::STATUS, EIO, EIO, "Failed to open "},
      {Faults::SEEK, EIO, EIO, "Failed to seek "},
      {Faults::READ, EIO, EIO, "Failed to read "},
      // Reads that end before the size the file gave.
      {Faults::READ, 0, 0, "Failed to read "},
  };
  for (const char* file : {"highscores.lua", "settings.lua"}) {
    for (bool encrypted : {true, false}) {
      for (const auto& fault : faults) {
        SCOPED_TRACE(std::string(file) + (encrypted ? " encrypted, call " : " plain, call ") +
                     std::to_string(fault.call) + " " + strerror(fault.error));
        Sandbox sandbox;
        writeBothSaves(sandbox, encrypted);
        // What a save of either file cut off by a kill left stays too.
        gametest::writeText(sandbox.save("settings.lua.tmp.17.3"), "left by a kill");
        gametest::writeText(sandbox.save("highscores.lua.tmp.17.4"), "left by a kill");
        const auto before = contentsOf(sandbox.save(""));
        shelltest::LogCapture::clear();
        {
          Faults faults;
          faults.file = file;
          faults.call = fault.call;
          faults.error = fault.error;
          testsupport::SystemFaults inForce(faults);
          try {
            Harness h(sandbox);
            ADD_FAILURE() << "the start went on";
          } catch (const io::IOException& e) {
            const std::string reason = testsupport::messageOf(e);
            const std::string cause = fault.errorNumber ? ", errno " + std::to_string(fault.errorNumber) + " (" +
                                                              strerror(fault.errorNumber) + ")"
                                                        : "";
            EXPECT_EQ(
                reason.rfind("The save file " + sandbox.save(file) + " did not read" + cause + ": " + fault.failed, 0),
                0u)
                << reason;
            EXPECT_NE(reason.find("it is left as it is"), std::string::npos) << reason;
            EXPECT_EQ(e.systemError(), fault.errorNumber);
          }
        }
        EXPECT_TRUE(contentsOf(sandbox.save("")) == before);
        EXPECT_FALSE(logHas("damaged"));

        Harness h(sandbox);
        EXPECT_EQ(bothSaves(h), BOTH_SAVES_READ);
        EXPECT_EQ(h.game->getTable("nuked").size(), 0);
      }
    }
  }
}

// A read of a save that only its time limit stopped (the process was held, the machine too busy) says nothing
// of its bytes: it is read again, and the start goes on from it. Only a text that the clock stops a second time
// counts as damaged, so that no save keeps the game from starting; it is kept aside, as every damaged save.
TEST(SaveFiles, AReadThatOnlyTheClockStoppedIsReadAgain) {
  for (bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    Sandbox sandbox;
    writeBothSaves(sandbox, encrypted);
    const auto before = contentsOf(sandbox.save(""));
    testsupport::Faults held;
    held.file = "settings.lua";
    held.stall = 3;
    shelltest::LogCapture::clear();
    {
      std::unique_ptr<Harness> h = startWith(held, sandbox);
      EXPECT_EQ(bothSaves(*h), BOTH_SAVES_READ);
      EXPECT_EQ(h->game->getTable("nuked").size(), 0);
      EXPECT_TRUE(logHas("INFO: Reading the save file " + sandbox.save("settings.lua") +
                         " ran past its time limit; it is read again"));
      EXPECT_TRUE(contentsOf(sandbox.save("")) == before);
    }

    testsupport::Faults starved = held;
    starved.stallEveryReading = true;
    const std::vector<unsigned char> settings = testsupport::readFile(sandbox.save("settings.lua"));
    shelltest::LogCapture::clear();
    {
      std::unique_ptr<Harness> h = startWith(starved, sandbox);
      EXPECT_TRUE(h->game->getTable("nuked").getBoolean("settings.lua"));
      EXPECT_EQ(h->evalLua("highscores.best"), "900");
      EXPECT_TRUE(logHas("WARN: The save file " + sandbox.save("settings.lua") + " is damaged ("));
      EXPECT_TRUE(logHas("ran past its time limit of 2 seconds"));
      EXPECT_TRUE(logHas(", twice in one read); it reads as empty"));
      h->destroyGame();
    }
    EXPECT_TRUE(testsupport::readFile(sandbox.save("settings.lua.unreadable")) == settings);
  }
}

// Memory that the system refuses once while a good save is read, at any allocation (the interpreter's, from its
// first on, the save's table among them, or a buffer of the file's bytes) and with either save read first on a
// fresh interpreter, says nothing of the save: the read is made again after a full collection and reads it
// whole. The file stays as it is, and so does the interpreter: a value that native code has on its stack is
// still there, and its status is 0.
TEST(SaveFiles, MemoryTheSystemRefusesOnceLeavesTheSaveToTheNextRead) {
  for (const char* file : {"highscores.lua", "settings.lua"}) {
    for (bool encrypted : {true, false}) {
      SCOPED_TRACE(std::string(file) + (encrypted ? " encrypted" : " plain"));
      Sandbox sandbox;
      writeBothSaves(sandbox, encrypted);
      const std::vector<unsigned char> bytes = testsupport::readFile(sandbox.save(file));
      const lang::Array<unsigned char> key = userKeyOf(sandbox);
      const std::string readAgain = "INFO: Reading the save file " + sandbox.save(file) +
                                    " stopped: the system refused it memory, errno 12 (" + strerror(ENOMEM) +
                                    "); it is read again after a full collection";
      long failed = 0;
      for (long allocation = 1;; ++allocation) {
        SCOPED_TRACE(allocation);
        lang::Ptr<lua::LuaState> state = new lua::LuaState;
        // What the libraries made while they opened goes, as it has in a game that ran.
        state->collectGarbage();
        lua_pushstring(state->interpreter(), "native code's value");
        testsupport::Faults faults;
        faults.file = file;
        faults.failAllocation = allocation;
        shelltest::LogCapture::clear();
        SaveFile::Reading reading;
        bool reached = false;
        {
          testsupport::SystemFaults inForce(faults);
          reading = SaveFile::read(state, file, key);
          reached = testsupport::SystemFaults::allocationsAfterOpen() >= allocation;
        }
        ASSERT_EQ(reading.kind, SaveFile::Reading::WHOLE) << reading.reason.c_str();
        EXPECT_EQ(reading.table.size(), std::string(file) == "settings.lua" ? 2 : 1);
        EXPECT_EQ(logHas(readAgain), reached);
        EXPECT_TRUE(testsupport::readFile(sandbox.save(file)) == bytes);
        EXPECT_EQ(lua_status(state->interpreter()), 0);
        EXPECT_EQ(lua_gettop(state->interpreter()), 1);
        EXPECT_STREQ(lua_tostring(state->interpreter(), 1), "native code's value");
        // Every allocation the read makes has failed in turn once the fault is no longer reached.
        if (!reached) break;
        ++failed;
      }
      EXPECT_GT(failed, 10);
    }
  }
}

// A save whose read needs more memory than the system gives (a text that builds a string of 8 MB, a file of
// 6 MB, where no allocation above 4 MB can be had) cannot keep the game from starting: refused a second time,
// it counts as damaged, starts empty and is kept aside byte for byte when the settings are written; the next
// start, under the same shortage, reads the new file.
TEST(SaveFiles, ASaveThatNeedsMoreMemoryThanTheSystemGivesIsKeptAsideAndTheGameStarts) {
  const std::string megabyte(1 << 20, 'x');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a text that builds 8 MB", "volume = 0.25\ns = '" + megabyte + "'\ns = s .. s .. s .. s .. s .. s .. s .. s\n"},
      {"a file of 6 MB", "volume = 0.25\n--" + std::string(6 << 20, ' ') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    const std::string path = sandbox.save("settings.lua");
    const std::vector<unsigned char> bytes = bytesOf(c.text);
    writeBytes(path, bytes);
    testsupport::Faults shortage;
    shortage.file = "settings.lua";
    shortage.failAllocationsAbove = size_t(4) << 20;
    shelltest::LogCapture::clear();
    {
      std::unique_ptr<Harness> h = startWith(shortage, sandbox);
      EXPECT_TRUE(h->game->getTable("nuked").getBoolean("settings.lua"));
      EXPECT_TRUE(logHas("INFO: Reading the save file " + path + " stopped: the system refused it memory, errno 12 (" +
                         strerror(ENOMEM) + "); it is read again after a full collection"));
      EXPECT_TRUE(logHas("WARN: The save file " + path + " is damaged (the system refused it memory, errno 12 (" +
                         strerror(ENOMEM) + "), twice in one read); it reads as empty"));
      h->runLua("settings.volume = 0.5");
      h->destroyGame();
    }
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == bytes);
    std::unique_ptr<Harness> h = startWith(shortage, sandbox);
    EXPECT_EQ(h->game->getTable("nuked").size(), 0);
    EXPECT_EQ(h->evalLua("settings.volume"), "0.5");
  }
}

// Memory that a call of the system refuses (ENOMEM from the lookup, the open, the status, a move or a read, as the
// kernel or the stream that stdio makes over the file tells it) is a memory stop as the interpreter's is: the
// read is made again after a full collection, and the same refusal in the next read makes the save damaged, so
// that the game starts. The file is kept aside byte for byte when the settings are written; nothing is lost.
TEST(SaveFiles, MemoryThatACallOfTheSystemRefusesStopsTheReadAsAnyRefusalDoes) {
  using testsupport::Faults;
  for (Faults::Call call : {Faults::LOOK_UP, Faults::OPEN, Faults::STATUS, Faults::SEEK, Faults::READ}) {
    SCOPED_TRACE(call);
    Sandbox sandbox;
    writeBothSaves(sandbox, true);
    const std::string path = sandbox.save("settings.lua");
    const std::vector<unsigned char> settings = testsupport::readFile(path);
    Faults refused;
    refused.file = "settings.lua";
    refused.call = call;
    refused.error = ENOMEM;
    const std::string memory = std::string("the system refused it memory, errno 12 (") + strerror(ENOMEM) + ")";
    shelltest::LogCapture::clear();
    {
      std::unique_ptr<Harness> h = startWith(refused, sandbox);
      EXPECT_TRUE(h->game->getTable("nuked").getBoolean("settings.lua"));
      EXPECT_EQ(h->evalLua("highscores.best"), "900");
      EXPECT_TRUE(logHas("INFO: Reading the save file " + path + " stopped: " + memory +
                         "; it is read again after a full collection"));
      EXPECT_TRUE(logHas("WARN: The save file " + path + " is damaged (" + memory + ", twice in one read)"));
      h->runLua("settings.volume = 0.5");
      h->destroyGame();
    }
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == settings);
    Harness h(sandbox);
    EXPECT_EQ(h.evalLua("settings.volume .. ' ' .. highscores.best"), "0.5 900");
  }
}

// Each of the two stops is let pass once in a read, whatever stopped the read between: a read that the clock
// stops and then memory (or memory and then the clock) is made a third time and reads the save whole. The same
// stop a second time makes the save damaged: on a machine too busy for every read, the clock's.
TEST(SaveFiles, AClockStopAndAMemoryStopInOneReadAreEachLetPassOnce) {
  Sandbox sandbox;
  writeBothSaves(sandbox, true);
  const std::string path = sandbox.save("settings.lua");
  const lang::Array<unsigned char> key = userKeyOf(sandbox);
  const std::string clockStop = "INFO: Reading the save file " + path + " ran past its time limit; it is read again";
  const std::string memoryStop = "INFO: Reading the save file " + path + " stopped: the system refused it memory";
  for (bool starved : {false, true}) {
    SCOPED_TRACE(starved ? "every reading held" : "one reading held");
    long both = 0;
    for (long allocation = 1;; ++allocation) {
      SCOPED_TRACE(allocation);
      lang::Ptr<lua::LuaState> state = new lua::LuaState;
      testsupport::Faults faults;
      faults.file = "settings.lua";
      faults.stall = 3;
      faults.stallEveryReading = starved;
      faults.failAllocation = allocation;
      shelltest::LogCapture::clear();
      SaveFile::Reading reading;
      bool reached = false;
      {
        testsupport::SystemFaults inForce(faults);
        reading = SaveFile::read(state, "settings.lua", key);
        reached = testsupport::SystemFaults::allocationsAfterOpen() >= allocation;
      }
      if (starved) {
        ASSERT_EQ(reading.kind, SaveFile::Reading::DAMAGED);
        EXPECT_NE(std::string(reading.reason.c_str()).find("ran past its time limit of 2 seconds, twice in one read"),
                  std::string::npos)
            << reading.reason.c_str();
      } else {
        ASSERT_EQ(reading.kind, SaveFile::Reading::WHOLE) << reading.reason.c_str();
        EXPECT_EQ(reading.table.size(), 2);
      }
      if (logHas(clockStop) && logHas(memoryStop)) ++both;
      if (!reached) break;
    }
    EXPECT_GT(both, 2);
  }
}

// A read that did not end whole is followed by one full collection (what its texts built is garbage, and the
// read after a memory stop wants the memory back), and a whole read by none. The collections are told by their
// work, which a limit counts: each marks the 20,000 tables that the interpreter holds.
TEST(SaveFiles, AReadThatDidNotEndWholeIsFollowedByOneFullCollection) {
  Sandbox sandbox;
  const lang::Array<unsigned char> key = userKeyOf(sandbox);
  writeBytes(sandbox.save("plain.lua"), bytesOf("volume = = 1"));
  writeBytes(sandbox.save("sealed.lua"), sandbox.sealWithOpenssl("volume = = 1"));
  writeBytes(sandbox.save("whole.lua"), sandbox.sealWithOpenssl("volume = 0.25\nlevel = '2-3'\n"));
  lang::Ptr<lua::LuaState> state = new lua::LuaState;
  const char* keep = "keep = {} for i = 1, 20000 do keep[i] = {} end";
  state->compile(keep, int(strlen(keep)), "keep", nullptr);
  auto instructionsOf = [&](const std::function<void()>& work) {
    lua::LuaBudget counted(state, 1LL << 50, 0);
    work();
    return counted.instructionsUsed();
  };
  const long long collection = instructionsOf([&] { state->collectGarbage(); });
  ASSERT_GT(collection, 20000);
  auto collectionsOf = [&](const char* file, long failAllocation) {
    testsupport::Faults faults;
    faults.file = file;
    faults.failAllocation = failAllocation;
    bool reached = false;
    const long long used = instructionsOf([&] {
      testsupport::SystemFaults inForce(faults);
      SaveFile::read(state, file, key);
      reached = testsupport::SystemFaults::allocationsAfterOpen() >= failAllocation;
    });
    // The texts themselves run a few instructions: well below one collection's work.
    return reached ? double(used) / double(collection) : -1.0;
  };
  EXPECT_LT(collectionsOf("whole.lua", 0), 0.5);
  for (const char* damaged : {"plain.lua", "sealed.lua"}) {
    const double collections = collectionsOf(damaged, 0);
    EXPECT_GE(collections, 0.9) << damaged;
    EXPECT_LT(collections, 1.5) << damaged;
  }
  // Memory refused at each allocation of the read in turn: one stop, then a whole read.
  for (long allocation = 1;; ++allocation) {
    const double collections = collectionsOf("whole.lua", allocation);
    if (collections < 0) break;
    EXPECT_GE(collections, 0.9) << allocation;
    EXPECT_LT(collections, 1.5) << allocation;
  }
}

// The full collection after a read that a stop made again runs no script's finalizer, also inside a script's
// limits (a script that reads a save), where the collector's steps run those that are queued: the finalizer
// would be script code inside the save's native code, under its limits, and its error would end the read. The
// finalizer here raises; the read is whole, and the finalizer did not run inside it.
TEST(SaveFiles, TheCollectionOfAReadRunsNoScriptFinalizer) {
  Sandbox sandbox;
  writeBothSaves(sandbox, true);
  const lang::Array<unsigned char> key = userKeyOf(sandbox);
  lang::Ptr<lua::LuaState> state = new lua::LuaState;
  const char* queue =
      "do local p = newproxy(true) getmetatable(p).__gc = function() finalized = true error('a finalizer raised') end "
      "end";
  state->compile(queue, int(strlen(queue)), "queue", nullptr);
  testsupport::Faults refused;
  refused.file = "settings.lua";
  refused.failAllocation = 1;
  shelltest::LogCapture::clear();
  SaveFile::Reading reading;
  {
    lua::LuaBudget script(state, 1000000000, 0);
    testsupport::SystemFaults inForce(refused);
    reading = SaveFile::read(state, "settings.lua", key);
    lua_getglobal(state->interpreter(), "finalized");
    EXPECT_TRUE(lua_isnil(state->interpreter(), -1));
    lua_pop(state->interpreter(), 1);
  }
  EXPECT_EQ(reading.kind, SaveFile::Reading::WHOLE) << reading.reason.c_str();
  EXPECT_EQ(reading.table.size(), 2);
  EXPECT_TRUE(
      logHas("INFO: Reading the save file " + sandbox.save("settings.lua") + " stopped: the system refused it memory"));
}

// The full collection after a read that did not end whole, or between the two attempts of a save, lets no
// refusal of memory pass, wherever it meets one: in the collection (the first one of an interpreter makes what it
// runs in), or in telling of its failure. It collects as far as it gets, and the interpreter stays as native code
// had it, its stack and its status, so that the save's second attempt is made. Memory runs out here for good.
TEST(SaveFiles, TheFullCollectionLetsNoRefusalOfMemoryPass) {
  for (long allocation = 1;; ++allocation) {
    SCOPED_TRACE(allocation);
    lua::LuaState state;
    lua_State* L = state.interpreter();
    lua_pushstring(L, "native code's value");
    testsupport::Faults memoryRunsOut;
    memoryRunsOut.failAllocationsFrom = allocation;
    bool reached = false, threw = false;
    {
      testsupport::SystemFaults inForce(memoryRunsOut);
      try {
        FullCollection::run(&state);
      } catch (...) {
        threw = true;
      }
      reached =
          testsupport::SystemFaults::allocationsAfterOpen() + testsupport::SystemFaults::newsAfterOpen() >= allocation;
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(lua_status(L), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "native code's value");
    if (!reached) break;
  }
}

// Memory that the system refuses while a save is written, from any allocation of the save on (the interpreter's
// as the text is read back, the scratch table's among them, the arrays of the text and of its encryption, or the
// C++ library's, the place of the file and its names among them), says nothing of the table: the place and the
// text are made again after a full collection. Refused once, the save is written whole. Refused again and again
// (the interpreter's and the arrays' memory 2, 10, 30 or 400 times in a row, the collection between the two
// attempts among them; operator new's twice; all of it 4 times, where telling of an error of the interpreter may
// be refused too), the save is written whole once memory came back within it, or fails as a save on a full card
// does, and no worse: with the reason and the file's name (its path, or where not even that was had, the name it
// was saved under), the file staying as it was. So both the save of the settings at the
// teardown (native code) and one that the scripts make (the settings menu, the scores that calculatePlaytime
// saves) keep what they hold or say why not, and the interpreter stays as native code had it. A script that saves
// in play and catches the failure, as it would a full card's, gets the message (or the interpreter's own "not
// enough memory", where the interpreter could not be given the message either) and goes on: its next save is
// written. A save whose text needs more than the system gives fails by name the same way.
TEST(SaveFiles, MemoryTheSystemRefusesWhileASaveIsWrittenLosesNothing) {
  using testsupport::Faults;
  using testsupport::SystemFaults;
  const struct {
    const char* what;
    long Faults::*first;
    long inARow;
    long (*counted)();
  } shortages[] = {
      {"the system's memory", &Faults::failAllocation, 1, SystemFaults::allocationsAfterOpen},
      {"operator new", &Faults::failNew, 1, SystemFaults::newsAfterOpen},
      {"the system's memory", &Faults::failAllocation, 2, SystemFaults::allocationsAfterOpen},
      {"the system's memory", &Faults::failAllocation, 10, SystemFaults::allocationsAfterOpen},
      {"the system's memory", &Faults::failAllocation, 30, SystemFaults::allocationsAfterOpen},
      {"the system's memory", &Faults::failAllocation, 400, SystemFaults::allocationsAfterOpen},
      {"operator new", &Faults::failNew, 2, SystemFaults::newsAfterOpen},
      {"all memory", &Faults::failAllocationsFrom, 4,
       [] { return SystemFaults::allocationsAfterOpen() + SystemFaults::newsAfterOpen(); }},
  };
  const std::string twice =
      std::string(": the system refused it memory, errno 12 (") + strerror(ENOMEM) + "), twice in a row";
  for (const auto& shortage : shortages) {
    for (bool fromScript : {false, true}) {
      SCOPED_TRACE(std::string(shortage.what) + " refused " + std::to_string(shortage.inARow) + " times in a row" +
                   (fromScript ? ", saved by a script" : ", saved by native code"));
      long allocations = 0, failures = 0;
      Sandbox sandbox;
      for (long allocation = 1;; ++allocation) {
        SCOPED_TRACE(allocation);
        Harness h(sandbox);
        h.runLua(R"(
          settings.volume = 0.25
          settings.levels = { { stars = 3, score = 12500 }, "1-2" }
          okay, failure = 0, 0
          function saveSettings() okay, failure = _G.pcall(saveLuaFile, "settings.lua", "settings", true) end
        )");
        h.game->saveLuaFile("settings.lua", "settings", true);
        const std::string path = sandbox.save("settings.lua");
        const std::vector<unsigned char> before = testsupport::readFile(path);
        h.runLua("settings.volume = 0.75");
        lua_State* L = h.state->interpreter();
        lua_pushstring(L, "native code's value");
        const int top = lua_gettop(L);
        Faults faults;
        faults.*shortage.first = allocation;
        faults.refusedInARow = shortage.inARow;
        std::exception_ptr caught;
        bool reached = false;
        {
          SystemFaults inForce(faults);
          try {
            if (fromScript)
              h.game->call("saveSettings");
            else
              h.game->saveLuaFile("settings.lua", "settings", true);
          } catch (...) {
            caught = std::current_exception();
          }
          reached = shortage.counted() >= allocation;
        }
        std::string message;
        if (caught) {
          try {
            std::rethrow_exception(caught);
          } catch (const io::IOException& e) {
            message = testsupport::messageOf(e);
            EXPECT_EQ(e.systemError(), ENOMEM);
          } catch (const lang::Exception& e) {
            ADD_FAILURE() << testsupport::messageOf(e);
          } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
          }
        }
        if (fromScript) {
          EXPECT_FALSE(caught);
          if (h.evalLua("_G.tostring(okay)") == "false") message = h.evalLua("failure");
        }
        if (shortage.inARow == 1) {
          EXPECT_EQ(message, "");
        }
        if (message.empty()) {
          const std::string saved = sandbox.openWithOpenssl("settings.lua");
          EXPECT_NE(saved.find("volume = 0.75"), std::string::npos) << saved;
          EXPECT_NE(saved.find("[\"score\"] = 12500"), std::string::npos) << saved;
        } else {
          const bool told = message == "Failed to save " + path + twice ||
                            message == "Failed to save settings.lua" + twice ||
                            (fromScript && message == "not enough memory");
          EXPECT_TRUE(told) << message;
          EXPECT_TRUE(testsupport::readFile(path) == before);
          ++failures;
        }
        EXPECT_EQ(lua_status(L), 0);
        ASSERT_EQ(lua_gettop(L), top);
        EXPECT_STREQ(lua_tostring(L, top), "native code's value");
        // The game goes on: the next save, with memory back, is written.
        h.runLua("settings.volume = 0.5");
        h.game->call("saveSettings");
        EXPECT_EQ(h.evalLua("_G.tostring(okay)"), "true");
        EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.5"), std::string::npos);
        if (!reached) break;
        ++allocations;
      }
      EXPECT_GT(allocations, 3);
      // Refused long enough, the second attempt is refused too: the message is reached.
      if (shortage.inARow >= 10) {
        EXPECT_GT(failures, 0);
      }
    }
  }

  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("settings.volume = 0.75");
  h.game->saveLuaFile("settings.lua", "settings", true);
  const std::vector<unsigned char> before = testsupport::readFile(sandbox.save("settings.lua"));
  h.runLua("settings.volume = 0.5 settings.notes = _G.string.rep('x', 6 * 1024 * 1024)");
  {
    testsupport::Faults shortage;
    shortage.failAllocationsAbove = size_t(4) << 20;
    testsupport::SystemFaults inForce(shortage);
    try {
      h.game->saveLuaFile("settings.lua", "settings", true);
      ADD_FAILURE() << "saved";
    } catch (const io::IOException& e) {
      EXPECT_EQ(testsupport::messageOf(e), "Failed to save " + sandbox.save("settings.lua") + twice);
      EXPECT_EQ(e.systemError(), ENOMEM);
    }
  }
  EXPECT_TRUE(testsupport::readFile(sandbox.save("settings.lua")) == before);

  // The save directory's path longer than any piece of memory the system gives: its place is refused twice,
  // and the message names the file by the name it was saved under.
  std::string deep = sandbox.save("");
  for (int i = 0; i < 4; ++i) deep += "/" + std::string(200, 'd');
  std::filesystem::create_directories(deep);
  io::AppDataRoot::set(deep.c_str());
  {
    testsupport::Faults shortage;
    shortage.failNewsAbove = 512;
    testsupport::SystemFaults inForce(shortage);
    try {
      h.game->saveLuaFile("settings.lua", "settings", true);
      ADD_FAILURE() << "saved";
    } catch (const io::IOException& e) {
      EXPECT_EQ(testsupport::messageOf(e), "Failed to save settings.lua" + twice);
      EXPECT_EQ(e.systemError(), ENOMEM);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(deep));
}

/// A file system's ways of renaming without replacing: the faults of one that lacks some of them.
struct FileSystem {
  const char* what;
  int noReplaceError, linkError;
};
/// Every way: renames that do not replace; links where the kernel or the file system refuses those (EINVAL,
/// ENOSYS); and where it has no links either (EPERM, EOPNOTSUPP, ENOSYS; FAT), names claimed by creating them.
const FileSystem FILE_SYSTEMS[] = {
    {"renames that do not replace", 0, 0},
    {"links, renames refused with EINVAL", EINVAL, 0},
    {"links, renames refused with ENOSYS", ENOSYS, 0},
    {"claims, renames EINVAL, links EPERM", EINVAL, EPERM},
    {"claims, renames EINVAL, links EOPNOTSUPP", EINVAL, EOPNOTSUPP},
    {"claims, renames EINVAL, links ENOSYS", EINVAL, ENOSYS},
    {"claims, renames ENOSYS, links EPERM", ENOSYS, EPERM},
    {"claims, renames ENOSYS, links EOPNOTSUPP", ENOSYS, EOPNOTSUPP},
    {"claims, renames ENOSYS, links ENOSYS", ENOSYS, ENOSYS},
};
/// The faults of the file system on top of the others.
testsupport::Faults on(const FileSystem& fileSystem, testsupport::Faults faults = testsupport::Faults()) {
  faults.noReplaceError = fileSystem.noReplaceError;
  faults.linkError = fileSystem.linkError;
  return faults;
}

// A lookup that wrongly finds no save (a failing card, a directory block read wrong each time, a cached entry
// that says nothing is there) makes the game start from the defaults, but the save it missed survives: the game
// writes a save that read as missing without replacing a file, and keeps a file it finds there aside first,
// whatever the lookups say through the save. So on every file system: one that cannot rename without
// replacing, where the new file takes its name as a link, and one that has no links either, where the name is
// claimed by creating it, which goes by the file system's own entries.
TEST(SaveFiles, ASaveThatALookupMissedSurvivesTheSession) {
  for (const FileSystem& fileSystem : FILE_SYSTEMS) {
    SCOPED_TRACE(fileSystem.what);
    Sandbox sandbox;
    writeBothSaves(sandbox, true);
    const std::string path = sandbox.save("settings.lua");
    const std::vector<unsigned char> settings = testsupport::readFile(path);
    const testsupport::Faults lookupFails = lookupSaysMissing("settings.lua");
    shelltest::LogCapture::clear();
    {
      std::unique_ptr<Harness> h = startWith(lookupFails, sandbox);
      EXPECT_EQ(h->game->getTable("settings").size(), 0);
      EXPECT_TRUE(logHas("INFO: No save file " + path + " yet; it starts empty"));
      h->runLua("settings.volume = 0.5");
      testsupport::SystemFaults inForce(on(fileSystem, lookupFails));
      h->destroyGame();
    }
    EXPECT_TRUE(logHas("WARN: The save file " + path + " read as missing, but a file is there; it is kept as " + path +
                       ".unreadable"));
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == settings);
    EXPECT_EQ(entriesOf(sandbox.save("")),
              (std::set<std::string>{"settings.lua", "settings.lua.unreadable", "highscores.lua"}));
    Harness h(sandbox);
    EXPECT_EQ(h.evalLua("settings.volume .. ' ' .. highscores.best"), "0.5 900");
  }
}

/// How the settings file was when the game started: none yet; a good one; one that a lookup told was missing,
/// though it is there; a damaged one.
enum class Settings { NONE, READ, MISSED, DAMAGED };

/// A game started on the settings file as the start says (and good scores), which has set the settings' volume
/// to 0.5 since: its next save of the settings writes the file without replacing one (NONE, MISSED: the file
/// found under the name is kept aside first), keeps the damaged file aside first (DAMAGED), or replaces it
/// (READ).
struct SettingsToSave {
  Sandbox sandbox;
  const std::string path = sandbox.save("settings.lua");
  /// The settings file's bytes at the start; none for NONE.
  std::vector<unsigned char> settings;
  std::unique_ptr<Harness> h;
  explicit SettingsToSave(Settings start) {
    writeBothSaves(sandbox, true);
    if (start == Settings::NONE) std::filesystem::remove(path);
    if (start == Settings::DAMAGED) writeBytes(path, bytesOf("volume = "));
    if (start != Settings::NONE) settings = testsupport::readFile(path);
    h = startWith(start == Settings::MISSED ? lookupSaysMissing("settings.lua") : testsupport::Faults(), sandbox);
    h->runLua("settings.volume = 0.5");
  }
  /// Saves the settings as a script does; the failure's message, empty when it saved.
  std::string save() {
    try {
      h->game->saveLuaFile("settings.lua", "settings", true);
    } catch (const io::IOException& e) {
      return testsupport::messageOf(e);
    }
    return "";
  }
};

// Where not even the claim works (the file system fails to create the name: an error of the card, a full
// directory, a card that is read-only or that the game may not write, a claim that signals interrupt every
// time), a first save, or the save of a file that read as missing, fails rather than replace what may be there:
// a file there stays as it was, and the new save stays in its temporary file, which the message names. That file
// is kept for good: no later start removes it, and each says where it is. Where it cannot be told from what a
// killed save leaves (on a file system that keeps no modes), the message does not say it is kept, and it goes.
TEST(SaveFiles, WhereNoWayOfClaimingTheNameWorksTheNewSaveIsKeptForGood) {
  const struct {
    int error;
    Settings start;
    bool modesIgnored;
  } cases[] = {
      {EIO, Settings::MISSED, false},   {ENOSPC, Settings::MISSED, false}, {EACCES, Settings::MISSED, false},
      {EROFS, Settings::MISSED, false}, {EINTR, Settings::MISSED, false},  {EIO, Settings::NONE, false},
      {EINTR, Settings::NONE, false},   {EIO, Settings::MISSED, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strerror(c.error)) + (c.start == Settings::NONE ? ", a first save" : ", missed") +
                 (c.modesIgnored ? ", no modes" : ""));
    SettingsToSave game(c.start);
    const std::string& path = game.path;
    testsupport::Faults claimFails = on(FILE_SYSTEMS[3]);
    claimFails.file = "settings.lua";
    claimFails.call = testsupport::Faults::OPEN;
    claimFails.error = c.error;
    claimFails.modesIgnored = c.modesIgnored;
    std::string message;
    {
      testsupport::SystemFaults inForce(claimFails);
      message = game.save();
    }
    if (c.start == Settings::MISSED)
      EXPECT_TRUE(testsupport::readFile(path) == game.settings);
    else
      EXPECT_FALSE(std::filesystem::exists(path));
    const std::string failed = "Failed to save " + path + ": claiming the name failed with errno " +
                               std::to_string(c.error) + " (" + strerror(c.error) + ")" +
                               (c.error == EINTR ? " 100 times in a row" : "");
    if (c.modesIgnored) {
      EXPECT_EQ(message, failed);
      EXPECT_EQ(entriesOf(game.sandbox.save("")), (std::set<std::string>{"settings.lua", "highscores.lua"}));
      continue;
    }
    ASSERT_EQ(message.rfind(failed + "; the new save is kept as ", 0), 0u) << message;
    const std::string kept = message.substr(failed.size() + std::strlen("; the new save is kept as "));
    EXPECT_EQ(kept.rfind(path + ".tmp.", 0), 0u) << kept;
    const std::vector<unsigned char> bytes = testsupport::readFile(kept);
    EXPECT_NE(game.sandbox.openWithOpenssl(std::filesystem::path(kept).filename().string()).find("volume = 0.5"),
              std::string::npos);
    // The teardown saves the settings without the fault; two starts later the kept save is still there.
    game.h.reset();
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      shelltest::LogCapture::clear();
      Harness h(game.sandbox);
      EXPECT_TRUE(logHas("WARN: A save of " + path + " that could not take its name is kept as " + kept));
      EXPECT_TRUE(testsupport::readFile(kept) == bytes);
    }
  }
}

// When the new file then does not take the name (a rename that fails), the save fails, but the log has already
// said where the file found under the name is kept: the next start reads the save as missing, and the kept copy
// is where the log says.
TEST(SaveFiles, AFileKeptAsideForASaveThatReadAsMissingIsToldOfAtOnce) {
  SettingsToSave game(Settings::MISSED);
  const std::string& path = game.path;
  testsupport::Faults renameFails;
  renameFails.file = "settings.lua";
  renameFails.call = testsupport::Faults::RENAME;
  renameFails.error = EIO;
  renameFails.noReplaceError = EINVAL;
  renameFails.linkError = EPERM;
  shelltest::LogCapture::clear();
  {
    testsupport::SystemFaults inForce(renameFails);
    EXPECT_THROW(game.h->game->saveLuaFile("settings.lua", "settings", true), io::IOException);
  }
  EXPECT_TRUE(logHas("WARN: The save file " + path + " read as missing, but a file is there; it is kept as " + path +
                     ".unreadable"));
  EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == game.settings);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A step of a save that reports a failure may have been made all the same (a reply that the card lost, EIO; a
// request sent again after it was made, which finds its work done: ENOENT, EEXIST). The save judges where its
// files are, not what the calls said, and removes only a file of its own: a rename or a link made after all
// took the name (the save goes on), a removal made after all removed the name, and a name whose claim was made
// but not told cannot be told from a file that was there, so it stays. So no step loses the old save or the new
// one: the new one has its name, a file that was there is kept aside, and the log says where; after a claim
// that failed, the new save is where the message says. The next start reads the new save.
TEST(SaveFiles, AStepThatFailsAfterItWasMadeLosesNoSave) {
  using testsupport::Faults;
  const struct {
    const char* what;
    Settings start;
    const FileSystem& fileSystem;
    Faults::Call call;
    const char* file;
    std::vector<int> errors;
    bool saved;
  } steps[] = {
      {"the rename over the old file",
       Settings::READ,
       FILE_SYSTEMS[0],
       Faults::RENAME,
       "settings.lua",
       {EIO, ENOENT},
       true},
      {"a rename that does not replace",
       Settings::NONE,
       FILE_SYSTEMS[0],
       Faults::RENAME,
       "settings.lua",
       {EIO, ENOENT},
       true},
      {"the link", Settings::NONE, FILE_SYSTEMS[1], Faults::LINK, "settings.lua", {EIO, EEXIST}, true},
      {"removing the temporary name after the link",
       Settings::NONE,
       FILE_SYSTEMS[1],
       Faults::REMOVE,
       "settings.lua",
       {EIO, ENOENT},
       true},
      {"the rename over the claimed name",
       Settings::NONE,
       FILE_SYSTEMS[3],
       Faults::RENAME,
       "settings.lua",
       {EIO, ENOENT},
       true},
      {"the claim", Settings::NONE, FILE_SYSTEMS[3], Faults::OPEN, "settings.lua", {EIO}, false},
      {"keeping aside, a rename that does not replace",
       Settings::MISSED,
       FILE_SYSTEMS[0],
       Faults::RENAME,
       "settings.lua.unreadable",
       {EIO, ENOENT},
       true},
      {"keeping aside, the link",
       Settings::MISSED,
       FILE_SYSTEMS[1],
       Faults::LINK,
       "settings.lua.unreadable",
       {EIO, EEXIST},
       true},
      {"keeping aside, removing the old name after the link",
       Settings::MISSED,
       FILE_SYSTEMS[1],
       Faults::REMOVE,
       "settings.lua",
       {EIO, ENOENT},
       true},
      {"keeping aside, the rename over the claimed name",
       Settings::MISSED,
       FILE_SYSTEMS[3],
       Faults::RENAME,
       "settings.lua.unreadable",
       {EIO, ENOENT},
       true},
      {"keeping a damaged save aside, the rename over the claimed name",
       Settings::DAMAGED,
       FILE_SYSTEMS[3],
       Faults::RENAME,
       "settings.lua.unreadable",
       {EIO, ENOENT},
       true},
  };
  for (const auto& step : steps) {
    for (int error : step.errors) {
      SCOPED_TRACE(std::string(step.what) + ", " + step.fileSystem.what + ", " + strerror(error));
      SettingsToSave game(step.start);
      const std::string& path = game.path;
      Faults faults = on(step.fileSystem);
      faults.file = step.file;
      faults.call = step.call;
      faults.error = error;
      faults.times = 1;
      faults.made = true;
      shelltest::LogCapture::clear();
      std::string message;
      {
        testsupport::SystemFaults inForce(faults);
        message = game.save();
      }
      std::set<std::string> files = {"settings.lua", "highscores.lua"};
      if (step.saved) {
        EXPECT_EQ(message, "");
        EXPECT_NE(game.sandbox.openWithOpenssl("settings.lua").find("volume = 0.5"), std::string::npos);
      } else {
        const std::string failed = "Failed to save " + path + ": claiming the name failed with errno " +
                                   std::to_string(error) + " (" + strerror(error) + "); the new save is kept as ";
        ASSERT_EQ(message.rfind(failed, 0), 0u) << message;
        const std::string kept = std::filesystem::path(message.substr(failed.size())).filename().string();
        EXPECT_NE(game.sandbox.openWithOpenssl(kept).find("volume = 0.5"), std::string::npos);
        files.insert(kept);
        // What the claim made is not known to be the save's own: it stays.
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
      }
      if (!game.settings.empty() && step.start != Settings::READ) {
        const std::string told = step.start == Settings::MISSED
                                     ? " read as missing, but a file is there; it is kept as "
                                     : " did not read; it is kept as ";
        EXPECT_TRUE(logHas("WARN: The save file " + path + told + path + ".unreadable"));
        EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == game.settings);
        files.insert("settings.lua.unreadable");
      }
      EXPECT_EQ(entriesOf(game.sandbox.save("")), files);
      game.h.reset();
      Harness next(game.sandbox);
      EXPECT_EQ(next.evalLua("settings.volume"), "0.5");
    }
  }
}

// A claim of a name is taken back only while the name holds what the claim made, still empty. Where a rename over
// the claimed name reports a failure though it was made, and the file it moved could not be told (it did not open
// to be held, so the save cannot know it moved), the name holds that file, which stays: keeping a damaged save
// aside fails, saying where it was to be kept, and that is where its bytes are.
TEST(SaveFiles, AClaimIsTakenBackOnlyWhileItIsWhatTheClaimMade) {
  SettingsToSave game(Settings::DAMAGED);
  const std::string& path = game.path;
  testsupport::Faults faults = on(FILE_SYSTEMS[3]);
  faults.file = "settings.lua";
  faults.call = testsupport::Faults::OPEN;
  faults.error = EIO;
  faults.times = 1;
  faults.renamesMadeError = EIO;
  std::string message;
  {
    testsupport::SystemFaults inForce(faults);
    message = game.save();
  }
  EXPECT_EQ(message,
            "Failed to keep the save file " + path + " as " + path + ".unreadable: errno 5 (" + strerror(EIO) + ")");
  EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == game.settings);
}

// A write, a link or a claim of a name that a signal interrupts (EINTR) is made again, so a few interruptions
// lose nothing. One that the system interrupts every time fails the save with its reason once it was made 100
// times in a row, rather than hold the game for good (the save of the teardown, say); the old file stays as it
// was and no temporary file is left. A link that fails is named as the link. (A claim interrupted every time
// keeps the new save: WhereNoWayOfClaimingTheNameWorksTheNewSaveIsKeptForGood.)
TEST(SaveFiles, AWriteOrLinkThatASignalInterruptsIsMadeAgainButNotForEver) {
  using testsupport::Faults;
  const std::string interrupted = std::string("failed with errno 4 (") + strerror(EINTR) + ") 100 times in a row";
  const struct {
    const char* what;
    Faults::Call call;
    int error, times;
    bool missing;        // the save read as missing: it takes its name without replacing a file
    std::string failed;  // how the save's failure ends; empty for a save that succeeds
    const FileSystem& fileSystem = FILE_SYSTEMS[1];
  } cases[] = {
      {"writes interrupted 3 times", Faults::WRITE, EINTR, 3, false, ""},
      {"every write interrupted", Faults::WRITE, EINTR, 0, false, ": writing " + interrupted},
      {"links interrupted 3 times", Faults::LINK, EINTR, 3, true, ""},
      {"every link interrupted", Faults::LINK, EINTR, 0, true, ": linking " + interrupted},
      {"a link that fails", Faults::LINK, EIO, 0, true,
       std::string(": linking failed with errno 5 (") + strerror(EIO) + ")"},
      {"claims interrupted 3 times", Faults::OPEN, EINTR, 3, true, "", FILE_SYSTEMS[3]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    if (!c.missing) writeBothSaves(sandbox, true);
    const std::string path = sandbox.save("settings.lua");
    Harness h(sandbox);
    h.runLua("settings.volume = 0.5");
    const auto before = contentsOf(sandbox.save(""));
    testsupport::Faults faults = on(c.fileSystem);
    faults.file = "settings.lua";
    faults.call = c.call;
    faults.error = c.error;
    faults.times = c.times;
    std::string message;
    {
      testsupport::SystemFaults inForce(faults);
      try {
        h.game->saveLuaFile("settings.lua", "settings", true);
      } catch (const io::IOException& e) {
        message = testsupport::messageOf(e);
      }
    }
    if (c.failed.empty()) {
      EXPECT_EQ(message, "");
      EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.5"), std::string::npos);
      EXPECT_EQ(entriesOf(sandbox.save("")).count("settings.lua"), 1u);
      EXPECT_EQ(entriesOf(sandbox.save("")).size(), before.size() + (c.missing ? 1 : 0));
    } else {
      EXPECT_EQ(message.rfind("Failed to save " + path, 0), 0u) << message;
      EXPECT_TRUE(message.size() >= c.failed.size() &&
                  message.compare(message.size() - c.failed.size(), c.failed.size(), c.failed) == 0)
          << message;
      EXPECT_TRUE(contentsOf(sandbox.save("")) == before);
    }
  }
}

// A save file that is there but did not read is kept beside its name, byte for byte, the first time the game
// writes that save anew (under the next free name when a file was kept before: no copy is ever replaced); later
// saves replace the new file as always.
TEST(SaveFiles, ASaveThatDidNotReadIsKeptAsideWhenItIsWrittenAnew) {
  Sandbox sandbox;
  std::vector<unsigned char> settings = sandbox.sealWithOpenssl("volume = 0.25\nname = 'player'\n");
  settings.resize(settings.size() - 3);
  const std::vector<unsigned char> highscores = bytesOf("best = { 900, 1200 ");
  writeBytes(sandbox.save("settings.lua"), settings);
  writeBytes(sandbox.save("highscores.lua"), highscores);
  writeBytes(sandbox.save("settings.lua.unreadable"), bytesOf("kept by an earlier run"));
  {
    Harness h(sandbox);
    EXPECT_TRUE(h.game->getTable("nuked").getBoolean("highscores.lua"));
    EXPECT_TRUE(h.game->getTable("nuked").getBoolean("settings.lua"));

    // The scripts save the scores twice: the first save keeps the damaged file, the second replaces its own.
    shelltest::LogCapture::clear();
    h.runLua("highscores.best = { 1500 }");
    h.game->saveLuaFile("highscores.lua", "highscores", true);
    EXPECT_TRUE(testsupport::readFile(sandbox.save("highscores.lua.unreadable")) == highscores);
    EXPECT_TRUE(logHas("WARN: The save file " + sandbox.save("highscores.lua") + " did not read; it is kept as " +
                       sandbox.save("highscores.lua.unreadable") + " and written anew"));
    h.runLua("highscores.best = { 1600 }");
    h.game->saveLuaFile("highscores.lua", "highscores", true);
    EXPECT_TRUE(testsupport::readFile(sandbox.save("highscores.lua.unreadable")) == highscores);
    EXPECT_NE(sandbox.openWithOpenssl("highscores.lua").find("1600"), std::string::npos);
    h.runLua("settings.volume = 0.75");
    h.destroyGame();
  }
  // The teardown's save of the settings kept the damaged settings beside the older kept file.
  EXPECT_TRUE(testsupport::readFile(sandbox.save("settings.lua.unreadable")) == bytesOf("kept by an earlier run"));
  EXPECT_TRUE(testsupport::readFile(sandbox.save("settings.lua.unreadable.1")) == settings);
  EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.75"), std::string::npos);

  // Now both saves read: the next run keeps nothing more.
  {
    Harness h(sandbox);
    EXPECT_EQ(h.game->getTable("nuked").size(), 0);
    h.game->saveLuaFile("highscores.lua", "highscores", true);
    h.destroyGame();
  }
  EXPECT_TRUE(testsupport::readFile(sandbox.save("settings.lua.unreadable.1")) == settings);
  EXPECT_TRUE(testsupport::readFile(sandbox.save("highscores.lua.unreadable")) == highscores);
}

// Damaged saves one after the other (each start finds the save written by the one before damaged again) are
// all kept, each under a name of its own; none replaces a copy kept before. So on every file system: one that
// cannot rename without replacing, where the keeper links, and one without links either, where it claims the
// kept name by creating it.
TEST(SaveFiles, DamagedSavesInARowAreAllKept) {
  for (const FileSystem& fileSystem : FILE_SYSTEMS) {
    SCOPED_TRACE(fileSystem.what);
    Sandbox sandbox;
    const std::string path = sandbox.save("settings.lua");
    const std::vector<std::vector<unsigned char>> damaged = {bytesOf("volume = = 1"), bytesOf("volume = { 1, "),
                                                             sandbox.sealWithOpenssl("this is no lua!!")};
    testsupport::SystemFaults inForce(on(fileSystem));
    for (const std::vector<unsigned char>& bytes : damaged) {
      writeBytes(path, bytes);
      Harness h(sandbox);
      EXPECT_TRUE(h.game->getTable("nuked").getBoolean("settings.lua"));
      h.runLua("settings.volume = 0.5");
      h.destroyGame();
    }
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable") == damaged[0]);
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable.1") == damaged[1]);
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable.2") == damaged[2]);
    EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume"), std::string::npos);
  }
}

// A save that is no regular file is damaged: a named pipe (one without a writer would hold the start for good),
// a directory (it reads nothing) or a socket is not even opened, and a loop of links, a link to nothing or to a
// named pipe does not open as a file. The start goes on with the table empty, the name in `nuked` and a warning,
// and the teardown's save keeps it aside and writes the settings; also on a file system without renames that do
// not replace and without links, where the kept name is claimed (for a directory, by an empty directory).
TEST(SaveFiles, ASaveThatIsNoRegularFileIsDamagedAndKeptAside) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* reason;
    std::filesystem::file_type type;
  };
  const Case cases[] = {
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "it is not a regular file", std::filesystem::file_type::fifo},
      {"a directory", [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); },
       "it is not a regular file", std::filesystem::file_type::directory},
      {"a socket", [](const std::string& path) { ASSERT_TRUE(testsupport::makeSocket(path)); },
       "it is not a regular file", std::filesystem::file_type::socket},
      {"a loop of links", [](const std::string& path) { ASSERT_EQ(symlink("settings.lua", path.c_str()), 0); },
       "Failed to open {}: it is not a regular file", std::filesystem::file_type::symlink},
      {"a link to nothing", [](const std::string& path) { ASSERT_EQ(symlink("absent.lua", path.c_str()), 0); },
       "Failed to open {} with errno 2", std::filesystem::file_type::symlink},
      {"a link to a named pipe",
       [](const std::string& path) {
         ASSERT_EQ(mkfifo((path + ".pipe").c_str(), 0600), 0);
         ASSERT_EQ(symlink("settings.lua.pipe", path.c_str()), 0);
       },
       "Failed to open {}: it is not a regular file", std::filesystem::file_type::symlink},
  };
  for (const FileSystem& fileSystem : {FILE_SYSTEMS[0], FILE_SYSTEMS[3]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fileSystem.what) + ", " + c.what);
      Sandbox sandbox;
      const std::string path = sandbox.save("settings.lua");
      c.make(path);
      shelltest::LogCapture::clear();
      {
        Harness h(sandbox);
        EXPECT_EQ(h.game->getTable("settings").size(), 0);
        EXPECT_TRUE(h.game->getTable("nuked").getBoolean("settings.lua"));
        std::string reason = c.reason;
        if (reason.find("{}") != std::string::npos) reason.replace(reason.find("{}"), 2, path);
        EXPECT_TRUE(logHas("WARN: The save file " + path + " is damaged (" + reason + "); it reads as empty"));
        h.runLua("settings.volume = 0.5");
        testsupport::SystemFaults inForce(on(fileSystem));
        h.destroyGame();
      }
      EXPECT_EQ(std::filesystem::symlink_status(path + ".unreadable").type(), c.type);
      EXPECT_TRUE(logHas("WARN: The save file " + path + " did not read; it is kept as " + path + ".unreadable"));
      EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.5"), std::string::npos);
    }
  }
}

// A damaged save whose kept name is taken by something a file cannot replace (a directory) is kept under the
// next free name, and the game goes on saving; when no name is free, the save fails and the file stays.
TEST(SaveFiles, ADamagedSaveIsKeptUnderTheNextFreeName) {
  Sandbox sandbox;
  const std::string path = sandbox.save("highscores.lua");
  const std::vector<unsigned char> damaged = bytesOf("best = { 900, ");
  writeBytes(path, damaged);
  std::filesystem::create_directories(path + ".unreadable/old");
  std::filesystem::create_directories(path + ".unreadable.1");
  {
    Harness h(sandbox);
    shelltest::LogCapture::clear();
    h.runLua("highscores.best = 1500");
    h.game->saveLuaFile("highscores.lua", "highscores", true);
    EXPECT_TRUE(testsupport::readFile(path + ".unreadable.2") == damaged);
    EXPECT_TRUE(logHas("WARN: The save file " + path + " did not read; it is kept as " + path + ".unreadable.2"));
    EXPECT_TRUE(std::filesystem::is_directory(path + ".unreadable/old"));
    EXPECT_TRUE(std::filesystem::is_directory(path + ".unreadable.1"));
    EXPECT_NE(sandbox.openWithOpenssl("highscores.lua").find("1500"), std::string::npos);
  }

  // Every kept name taken: the save fails, naming the file, and the damaged file stays where it is.
  const std::string settings = sandbox.save("settings.lua");
  writeBytes(settings, damaged);
  std::filesystem::create_directories(settings + ".unreadable/old");
  for (int n = 1; n <= 100; ++n) std::filesystem::create_directories(settings + ".unreadable." + std::to_string(n));
  Harness h(sandbox);
  try {
    h.game->saveLuaFile("settings.lua", "settings", true);
    ADD_FAILURE() << "saved";
  } catch (const io::IOException& e) {
    EXPECT_EQ(testsupport::messageOf(e), "Failed to keep the save file " + settings + " as " + settings +
                                             ".unreadable: no name from " + settings + ".unreadable to " + settings +
                                             ".unreadable.100 is free");
  }
  EXPECT_TRUE(testsupport::readFile(settings) == damaged);
}

// A save file that is not there is not kept, and no failure to keep it is told: keeping it aside answers
// nothing, also when every kept name is taken, on every file system (where the kept name is claimed by creating
// it, the claim finds the name taken before the rename could find the file gone).
TEST(SaveFiles, KeepingAsideASaveThatIsNotThereAnswersNothing) {
  for (const FileSystem& fileSystem : FILE_SYSTEMS) {
    SCOPED_TRACE(fileSystem.what);
    Sandbox sandbox;
    const std::string path = sandbox.save("settings.lua");
    writeBytes(path + ".unreadable", bytesOf("kept before"));
    for (int n = 1; n <= 100; ++n) writeBytes(path + ".unreadable." + std::to_string(n), bytesOf("kept before"));
    testsupport::SystemFaults inForce(on(fileSystem));
    try {
      EXPECT_STREQ(SaveFile::keepAside(io::AppDataRoot::current().place("settings.lua")).c_str(), "");
    } catch (const io::IOException& e) {
      ADD_FAILURE() << testsupport::messageOf(e);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(entriesOf(sandbox.save("")).size(), 101u);
  }
}

// A file larger than a save may be is not read at all (a text of spaces after a valid line would otherwise
// read), counts as damaged, and is kept aside when the game saves; files beyond 2 GB included.
TEST(SaveFiles, ASaveLargerThanASaveMayBeIsRefusedUnread) {
  const off_t beyond[] = {off_t(SaveFile::MAX_FILE_BYTES) + 1, off_t(3) << 30};
  for (off_t size : beyond) {
    SCOPED_TRACE(size);
    Sandbox sandbox;
    const std::string path = sandbox.save("settings.lua");
    gametest::writeText(path, "volume = 1\n");
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    if (size <= SaveFile::MAX_FILE_BYTES * 2) {
      // Spaces rather than the zeros of a sparse file, which would not read as Lua anyway.
      std::FILE* file = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fseek(file, 11, SEEK_SET);
      std::vector<char> spaces(size_t(size) - 11, ' ');
      std::fwrite(spaces.data(), 1, spaces.size(), file);
      std::fclose(file);
    }
    shelltest::LogCapture::clear();
    {
      Harness h(sandbox);
      EXPECT_EQ(h.game->getTable("settings").size(), 0);
      EXPECT_TRUE(h.game->getTable("nuked").getBoolean("settings.lua"));
      EXPECT_TRUE(logHas("WARN: The save file " + path +
                         " is damaged (it is larger than a save may be, 16777216 bytes); it reads as empty"));
      h.runLua("settings.volume = 0.75");
      h.destroyGame();
    }
    EXPECT_EQ(std::filesystem::file_size(path + ".unreadable"), uintmax_t(size));
    EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.75"), std::string::npos);
  }
}

// A file with no bytes is no save: the game never writes one (its save of an empty table is a block of
// padding), a crash within a save of a writer without a rename, or a full card, does. It is damaged and kept
// aside like any damaged save. A text that runs and assigns nothing, encrypted as the game writes it or plain,
// is a save of an empty table.
TEST(SaveFiles, AnEmptyFileIsDamagedButASaveWithoutEntriesIsNot) {
  struct Case {
    const char* what;
    std::function<std::vector<unsigned char>(Sandbox&)> bytes;
    bool damaged;
  };
  const Case cases[] = {
      {"an empty file", [](Sandbox&) { return std::vector<unsigned char>(); }, true},
      {"the game's save of an empty table",
       [](Sandbox& s) {
         {
           Harness h(s);
           h.runLua("empty = {}");
           h.game->saveLuaFile("empty.lua", "empty", true);
         }
         std::vector<unsigned char> bytes = testsupport::readFile(s.save("empty.lua"));
         EXPECT_EQ(bytes.size(), 16u);
         return bytes;
       },
       false},
      {"openssl's encryption of an empty text", [](Sandbox& s) { return s.sealWithOpenssl(""); }, false},
      {"a plain text that assigns nothing", [](Sandbox&) { return bytesOf("-- no entries yet\n"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    const std::vector<unsigned char> bytes = c.bytes(sandbox);
    writeBytes(sandbox.save("settings.lua"), bytes);
    shelltest::LogCapture::clear();
    {
      Harness h(sandbox);
      EXPECT_EQ(h.game->getTable("settings").size(), 0);
      EXPECT_EQ(h.game->getTable("nuked").isBoolean("settings.lua"), c.damaged);
      EXPECT_EQ(logHas("WARN: The save file " + sandbox.save("settings.lua") + " is damaged ("), c.damaged);
      h.runLua("settings.volume = 0.75");
      h.destroyGame();
    }
    EXPECT_EQ(std::filesystem::exists(sandbox.save("settings.lua.unreadable")), c.damaged);
    if (c.damaged) {
      EXPECT_TRUE(testsupport::readFile(sandbox.save("settings.lua.unreadable")) == bytes);
    }
    EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.75"), std::string::npos);
  }
}

TEST(SaveFiles, AMissingSaveStartsEmptyWithoutNukingIt) {
  Sandbox sandbox;
  Harness h(sandbox);
  EXPECT_EQ(h.game->getTable("settings").size(), 0);
  EXPECT_EQ(h.game->getTable("nuked").size(), 0);
  // Names from scripts stay in the save directory: one that leaves it names no save, and reads as empty.
  shelltest::LogCapture::clear();
  EXPECT_EQ(h.game->loadPersistentFile("../tree/data/asset.key").size(), 0);
  EXPECT_EQ(h.game->getTable("nuked").size(), 0);
  EXPECT_TRUE(logHas("WARN: The save file name ../tree/data/asset.key is refused ("));
  EXPECT_EQ(SaveFile::read(h.game->state(), "../tree/data/asset.key", lang::Array<unsigned char>()).kind,
            SaveFile::Reading::REFUSED);
}

TEST(SaveFiles, SavingSomethingThatIsNotATable) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("settings.volume = 1");
  h.game->saveLuaFile("settings.lua", "settings", true);
  std::vector<unsigned char> before = testsupport::readFile(sandbox.save("settings.lua"));

  // Persistent: the table-access error, and the save is untouched.
  h.runLua("settings = 5");
  EXPECT_THROW(h.game->saveLuaFile("settings.lua", "settings", true), lua::LuaException);
  EXPECT_EQ(testsupport::readFile(sandbox.save("settings.lua")), before);
  // Not persistent: nothing is written.
  h.game->saveLuaFile("scripts/settings.lua", "settings", false);
  EXPECT_FALSE(std::filesystem::exists(sandbox.data("scripts/settings.lua")));
}

TEST(SaveFiles, PlainSavesGoToTheDataTreeAndStayInIt) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("editor = { last = '1-2', grid = 8 }");
  h.game->saveLuaFile("scripts/editor.lua", "editor", false);
  std::string text = gametest::readText(sandbox.data("scripts/editor.lua"));
  EXPECT_NE(text.find("last = \"1-2\""), std::string::npos) << text;

  EXPECT_THROW(h.game->saveLuaFile("../escaped.lua", "editor", false), io::IOException);
  EXPECT_THROW(h.game->saveLuaFile("scripts/../../escaped.lua", "editor", false), io::IOException);
  EXPECT_THROW(h.game->saveLuaFile("../escaped.lua", "editor", true), io::IOException);
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() + "/escaped.lua"));
}

// Two writers of one save: the second makes its whole save while the first is within its own (written, not yet
// renamed), as a slow card holds a write back. Each writer has a temporary file of its own, so neither takes
// the other's: both saves succeed, the file is whole (the first's, renamed last) and no temporary file is left.
// The second writer is another process, or the same one.
TEST(SaveFiles, TwoWritersOfOneSaveNeverShareATemporaryFile) {
  Sandbox sandbox;
  const std::string path = sandbox.save("settings.lua");
  const std::string first = "the first writer's bytes", second = "the second writer's bytes, more of them";
  auto saveSecond = [&] { SaveFile::replace(path.c_str(), second.data(), int(second.size())); };
  struct Case {
    const char* what;
    std::function<void()> secondWriter;
  };
  const Case cases[] = {
      {"another process",
       [&] {
         pid_t child = fork();
         if (child == 0) {
           try {
             saveSecond();
           } catch (...) {
             _exit(1);
           }
           _exit(0);
         }
         int status = -1;
         waitpid(child, &status, 0);
         EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second save failed";
       }},
      {"the same process",
       [&] {
         EXPECT_NO_THROW(saveSecond());
         EXPECT_EQ(gametest::readText(path), second);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_withinSave = c.secondWriter;
    EXPECT_NO_THROW(SaveFile::replace(path.c_str(), first.data(), int(first.size())));
    EXPECT_FALSE(g_withinSave) << "the first save did not sync";
    g_withinSave = nullptr;
    EXPECT_EQ(gametest::readText(path), first);
    EXPECT_EQ(entriesOf(sandbox.save("")), std::set<std::string>{"settings.lua"});
  }
}

// Directories under the names of the temporary files that a save tries, which the start's tidying leaves (it
// removes only files), are stepped past however many there are: the save takes the next free name, and the
// directories stay.
TEST(SaveFiles, DirectoriesUnderTheNamesOfTemporaryFilesAreSteppedPast) {
  Sandbox sandbox;
  Harness h(sandbox);
  // Where the numbers of the temporary files stand: the name of the one that a save writes.
  std::string temporary;
  g_withinSave = [&] {
    for (const std::string& name : entriesOf(sandbox.save("")))
      if (name.rfind("settings.lua.tmp.", 0) == 0) temporary = name;
  };
  h.game->saveLuaFile("settings.lua", "settings", true);
  g_withinSave = nullptr;
  ASSERT_FALSE(temporary.empty());
  const std::string prefix = temporary.substr(0, temporary.rfind('.') + 1);
  const unsigned long next = std::stoul(temporary.substr(prefix.size())) + 1;
  for (unsigned long n = next; n < next + 121; ++n)
    std::filesystem::create_directories(sandbox.save(prefix + std::to_string(n) + "/inside"));
  h.runLua("settings.volume = 0.5");
  try {
    h.game->saveLuaFile("settings.lua", "settings", true);
  } catch (const io::IOException& e) {
    ADD_FAILURE() << testsupport::messageOf(e);
  }
  EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("volume = 0.5"), std::string::npos);
  EXPECT_EQ(entriesOf(sandbox.save("")).size(), 122u);
}

// The temporary files that a kill left of the game's own saves are removed (the game is the save directory's
// only writer): those of the two saves it reads when it starts, and those of another save when it first writes
// it. Every other file stays, whatever its name looks like.
TEST(SaveFiles, TemporaryFilesOfUnfinishedSavesAreRemoved) {
  Sandbox sandbox;
  const std::set<std::string> left = {"settings.lua.tmp.4711.0", "highscores.lua.tmp.17.12"};
  const std::string laterSave = "a.tmp.b.tmp.3.4";
  const std::set<std::string> kept = {"settings.lua.tmp",
                                      "notes.tmp.txt",
                                      "notes.tmp.1.2",
                                      "x.tmp.1",
                                      "y.tmp.1.2.3",
                                      "z.tmp.1.a",
                                      ".tmp.1.2",
                                      "capture.png",
                                      "settings.lua.unreadable",
                                      "settings.lua.tmp.1.2.old"};
  for (const std::set<std::string>* names : {&left, &kept})
    for (const std::string& name : *names) gametest::writeText(sandbox.save(name), "bytes");
  gametest::writeText(sandbox.save(laterSave), "bytes");
  shelltest::LogCapture::clear();
  Harness h(sandbox);
  std::set<std::string> expected = kept;
  expected.insert(laterSave);
  EXPECT_EQ(entriesOf(sandbox.save("")), expected);
  for (const std::string& name : left)
    EXPECT_TRUE(logHas("INFO: Removed " + sandbox.save(name) + ", left by a save that did not finish")) << name;

  h.runLua("later = { n = 1 }");
  h.game->saveLuaFile("a.tmp.b", "later", true);
  expected.erase(laterSave);
  expected.insert("a.tmp.b");
  EXPECT_EQ(entriesOf(sandbox.save("")), expected);
}

// A child process saves two versions of the settings over and over and is killed at a random moment within
// a save; after every kill the save file must read back whole as one of the two versions. The versions differ
// in size, so a torn file cannot pass as either. The child writes the files as saveLuaFile made them for the
// two versions (what comes before, the text and its encryption, touches no file). A killed process loses
// nothing that reached the kernel, so the disk's sync time plays no part here: the saves go to memory-backed
// storage where there is one, which keeps a hundred rounds quick.
TEST(SaveFiles, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  Sandbox sandbox;
  Harness h(sandbox);
  std::string memoryDir = "/dev/shm/game-save-XXXXXX";
  bool inMemory = std::filesystem::is_directory("/dev/shm") && mkdtemp(memoryDir.data()) != nullptr;
  struct RemoveAfterwards {
    bool active;
    std::string dir;
    ~RemoveAfterwards() {
      std::error_code ignored;
      if (active) std::filesystem::remove_all(dir, ignored);
    }
  } removeAfterwards{inMemory, memoryDir};
  std::string saveDir = inMemory ? memoryDir : std::filesystem::path(sandbox.save("x")).parent_path().string();
  io::AppDataRoot::set(saveDir.c_str());
  std::string path = saveDir + "/settings.lua";

  h.runLua(R"(
    function version(name, count)
      local t = { version = name, count = count, entries = {} }
      for i = 1, count do t.entries[i] = name .. i end
      return t
    end
  )");
  std::vector<unsigned char> files[2];
  const char* versions[2] = {"version('old', 8)", "version('new', 64)"};
  for (int v = 1; v >= 0; --v) {
    h.runLua(std::string("settings = ") + versions[v]);
    h.game->saveLuaFile("settings.lua", "settings", true);
    files[v] = testsupport::readFile(path);
  }
  // The file holds the old version now.

  std::mt19937 random(24);
  int onDisk = 0, seen[2] = {0, 0};
  for (int round = 0; round < 100; ++round) {
    // The child writes the other version, tells, then writes the two versions in turn; it is killed within
    // about one of those writes after it told, so that the file is sometimes the one of its first write and
    // sometimes the one of its second.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (int i = 0;; ++i) {
        const std::vector<unsigned char>& file = files[(onDisk + 1 + i) % 2];
        SaveFile::replace(path.c_str(), file.data(), int(file.size()));
        if (i == 0 && write(ready[1], "s", 1) != 1) _exit(1);
      }
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    lua::LuaTable back = h.game->loadPersistentFile("settings.lua");
    std::string version = back.getString("version").c_str();
    ASSERT_TRUE(version == "old" || version == "new") << "round " << round << ": a torn save";
    int count = int(back.getNumber("count"));
    ASSERT_EQ(count, version == "old" ? 8 : 64) << "round " << round;
    ASSERT_EQ(back.getTable("entries").size(), count) << "round " << round;
    int now = version == "new" ? 1 : 0;
    ++seen[now == onDisk];  // the child's first write changed the file; its second changed it back
    onDisk = now;
  }
  EXPECT_EQ(h.game->getTable("nuked").size(), 0);
  // How the kills fell, for the record: before or after the child's second rename.
  RecordProperty("killsBeforeSecondRename", seen[0]);
  RecordProperty("killsAfterSecondRename", seen[1]);
}

}  // namespace
