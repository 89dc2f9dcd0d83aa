/*
 * Implements the game test helpers. It runs shell commands through popen with standard error
 * merged into the output, searches captured log lines, and reads and writes whole files as text.
 * Sandbox copies the packed test tree, then locks its save directory and makes it the save-data
 * root until the sandbox is destroyed. Its pack, seal and open helpers call the datapack tool and
 * openssl enc with the tree's key files. Harness builds the interpreter, the asset binding and the
 * game object over a live Sandbox.
 */
#include "GameTestSupport.h"

#include <gtest/gtest.h>
#include <shell/LogCapture.h>

#include <fstream>
#include <sstream>

namespace gametest {

namespace {

// Thirty-two hex digits make the 16-byte IV that aes-256-cbc takes; sealing and opening pass the
// same one, so either side can read the other's output.
const std::string ZERO_IV(32, '0');

std::string keyFileHex(const std::string& path) {
  std::string text = readText(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string testKeyHex(const char* setting) { return keyFileHex(std::string(GAME_TEST_TREE) + "/data/" + setting); }

CommandResult run(const std::string& command) {
  CommandResult result{-1, ""};
  // With 2>&1 appended, the output also holds the command's error messages; the status stays -1 if
  // popen fails.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
  // pclose gives a wait status rather than the plain exit code, but zero still means success.
  result.status = pclose(pipe);
  return result;
}

bool logHas(const std::string& part) {
  for (const std::string& line : shelltest::LogCapture::lines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

Sandbox::Sandbox() : m_dir("game") {
  // The tree is copied before the save folder is created. The lock must exist before
  // AppDataRoot::set, which takes its descriptor.
  std::filesystem::copy(GAME_TEST_TREE, root(), std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(m_dir.file("save"));
  m_lock.reset(new framework::SaveDirectoryLock(m_dir.file("save").c_str()));
  io::AppDataRoot::set(m_dir.file("save").c_str(), m_lock->descriptor());
}

Sandbox::~Sandbox() { io::AppDataRoot::reset(); }

void Sandbox::pack(const std::string& name, const std::string& text, const std::string& keyHex) {
  std::string source = m_dir.file("source.lua");
  writeText(source, text);
  std::filesystem::create_directories(std::filesystem::path(data(name)).parent_path());
  // An empty keyHex selects the tree's own asset.key file.
  std::string key = keyHex.empty() ? "--key-file " + data("asset.key") : "--key " + keyHex;
  CommandResult packed = run(std::string(DATAPACK) + " pack " + key + " " + source + " " + data(name));
  // A failed ASSERT_EQ here returns only from pack, not from the calling test.
  ASSERT_EQ(packed.status, 0) << packed.output;
}

std::vector<unsigned char> Sandbox::sealWithOpenssl(const std::string& text) {
  std::string plain = m_dir.file("plain.txt"), sealed = m_dir.file("sealed.bin");
  writeText(plain, text);
  CommandResult done = run("openssl enc -aes-256-cbc -nosalt -K " + testKeyHex(GameLua::USER_KEY_SETTING) + " -iv " +
                           ZERO_IV + " -in " + plain + " -out " + sealed);
  EXPECT_EQ(done.status, 0) << done.output;
  return testsupport::readFile(sealed);
}

std::string Sandbox::openWithOpenssl(const std::string& name) {
  std::string plain = m_dir.file("opened.txt");
  CommandResult done = run("openssl enc -d -aes-256-cbc -nosalt -K " + testKeyHex(GameLua::USER_KEY_SETTING) + " -iv " +
                           ZERO_IV + " -in " + save(name) + " -out " + plain);
  if (done.status != 0) return "";
  return readText(plain);
}

Harness::Harness(Sandbox& sandbox)
    : os(sandbox.root()),
      state(new lua::LuaState),
      app(&os),
      res(new game::LuaResources(state, &context)),
      game(new GameLua(&app, res, state, &context)) {}

Harness::~Harness() {
  // The game is released before the resources it was built with; the other members then go in
  // reverse declaration order.
  game = nullptr;
  res = nullptr;
}

void Harness::runLua(const std::string& text) { state->compile(text.c_str(), int(text.size()), "test", game); }

std::string Harness::evalLua(const std::string& expression) {
  runLua("result = " + expression);
  return game->getString("result").c_str();
}

}  // namespace gametest
