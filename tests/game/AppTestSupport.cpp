/*
 * Builds the application under test. AppSandbox copies the test tree and points the save-data root
 * at its own save directory for as long as it lives. AppRun owns the recording OS, a 1920 x 1080
 * OpenGL ES 2.0 context and the scenario variable, and makes the GameApp through configure, then
 * init. The Lua helpers dereference that application, so they need start first. pixel and
 * Picture::read give RGB triples from the current surface or from a PNG file.
 */
#include "AppTestSupport.h"

#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <framework/GameHooks.h>
#include <gr/gles2/GLES2_Context.h>
#include <gtest/gtest.h>
#include <io/AppDataRoot.h>
#include <lua/LuaState.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace apptest {

AppSandbox::AppSandbox() : m_dir("gameapp") {
  // The tree is copied before the save directory is made inside the sandbox, and the save root is
  // set last; the destructor resets it, so save streams point here only while the sandbox lives.
  std::filesystem::copy(APP_TEST_TREE, root(), std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(saveDirectory());
  io::AppDataRoot::set(saveDirectory().c_str());
}

AppSandbox::~AppSandbox() { io::AppDataRoot::reset(); }

lang::Ptr<gr::Context> createContext() {
  EXPECT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
  return gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name), m_had(false) {
  // Remembering whether the variable existed lets the destructor restore the old value or remove
  // the variable entirely.
  if (const char* old = getenv(name)) {
    m_had = true;
    m_old = old;
  }
  setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
  if (m_had)
    setenv(m_name.c_str(), m_old.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

AppRun::AppRun(AppSandbox& sandbox_, const char* scenario)
    : sandbox(sandbox_), os(sandbox_.root()), context(createContext()), m_scenario("APPGAME_SCENARIO", scenario) {}

// stop runs before any member is destroyed, so the application goes while its context and the
// scenario variable still exist.
AppRun::~AppRun() { stop(); }

void AppRun::start() {
  framework::App::Configuration settings;
  settings.width = 1920;
  settings.height = 1080;
  framework::configure(settings, os);
  // init returns the framework's App, and the cast relies on the game's hook making a GameApp; if
  // init throws, m_app keeps whatever it held before.
  m_app.reset(static_cast<GameApp*>(framework::init(&os, context.ptr())));
}

void AppRun::stop() { m_app.reset(); }

void AppRun::frame(float dt) { m_app->update(dt, context.ptr(), 3); }

void AppRun::lua(const std::string& text) {
  GameLua& table = game();
  table.state()->compile(text.data(), int(text.size()), "test", &table);
}

std::string AppRun::eval(const std::string& expression) {
  // Wraps the expression in tostring and assigns it to testResult, then reads that name back;
  // eval("#startup") runs "testResult = _G.tostring(#startup)".
  lua("testResult = _G.tostring(" + expression + ")");
  return game().getString("testResult").c_str();
}

void AppRun::flush() { static_cast<gr::GLES2_Context*>(context.ptr())->getBatcher()->flush(); }

std::array<int, 3> pixel(int x, int y) {
  unsigned char p[4] = {};
  // GL rows count from the bottom, so y is mirrored against the 1080-row surface: y = 0 reads row
  // 1079.
  glReadPixels(x, 1080 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

Picture Picture::read(const std::string& path) {
  Picture picture;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // Asking for PNG_FORMAT_RGB makes the buffer 3 bytes per pixel, which the index in Picture::at
  // assumes.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgb = std::move(rgb);
  return picture;
}

}  // namespace apptest
