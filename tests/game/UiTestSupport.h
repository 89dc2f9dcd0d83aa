#pragma once

// The game object over a graphics context that records every image draw with the whole 2D render state it
// was drawn under, for the tests of UI text, particles and the asset-profile handler; and the asset files
// those tests draw with, made by ImageMagick (images) and tools/assetbuild (sheets and fonts).

#include <game/LuaResources.h>
#include <game/Resources.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <graphics/NullContext.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <io/InputStream.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GameTestSupport.h"

namespace uitest {

/// One image draw: the image's file, the rectangle asked for and the render state it was drawn under.
struct Draw {
  std::string image;
  float x = 0, y = 0, w = 0, h = 0;
  gr::RenderState2D state;

  /// Where the point (x + dx, y + dy) of the quad lands on the screen on the axis-aligned path.
  float screenX(float dx) const { return (x + dx + state.translation[0]) * state.scale[0]; }
  float screenY(float dy) const { return (y + dy + state.translation[1]) * state.scale[1]; }
  /// The same on either path: turned about the render state's pivot when its angle is not 0.
  std::pair<float, float> screenPoint(float dx, float dy) const {
    if (state.rotationAngle == 0) return {screenX(dx), screenY(dy)};
    const float u = dx - state.pivot[0], v = dy - state.pivot[1];
    const float cx = x + state.pivot[0] + state.translation[0], cy = y + state.pivot[1] + state.translation[1];
    return {(cx + state.rotation[0] * u + state.rotation[2] * v) * state.scale[0],
            (cy + state.rotation[1] * u + state.rotation[3] * v) * state.scale[1]};
  }
};

class DrawRecorder;

/// An image that records its draws into its context.
class RecordedImage : public gr::Image {
 public:
  RecordedImage(DrawRecorder* context, std::string name, int w, int h)
      : m_context(context), m_name(std::move(name)), m_w(w), m_h(h) {}
  void draw(gr::Context*, float x, float y, int, int, int, int, float w, float h) override { record(x, y, w, h); }
  void draw(gr::Context*, float x, float y, float w, float h, const math::float2*) override { record(x, y, w, h); }
  void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&, const void*,
           const gr::SurfaceFormat&) override {}
  void clear() override {}
  int width() const override { return m_w; }
  int height() const override { return m_h; }
  gr::SurfaceFormat format() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }
  void getData(void** data, int* pitch) const override {
    *data = nullptr;
    *pitch = 0;
  }
  gr::Texture* getTexture() const override { return nullptr; }

 private:
  DrawRecorder* m_context;
  std::string m_name;
  int m_w, m_h;
  void record(float x, float y, float w, float h);
};

/// A 1920 x 1080 context without a device whose images (of the size their PNG header says) record draws.
class DrawRecorder : public graphicstest::NullContext {
 public:
  std::vector<Draw> draws;

  using NullContext::createImage;
  gr::Image* createImage(io::InputStream& in, const lang::String& name) override {
    unsigned char header[24] = {};
    int w = 64, h = 64;
    if (in.read(header, 24) == 24 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G') {
      w = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
      h = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
    }
    return new RecordedImage(this, std::filesystem::path(name.c_str()).filename().string(), w, h);
  }
};

inline void RecordedImage::record(float x, float y, float w, float h) {
  Draw d;
  d.image = m_name;
  d.x = x;
  d.y = y;
  d.w = w;
  d.h = h;
  d.state = m_context->getRenderState2D();
  m_context->draws.push_back(d);
}

/// Runs a shell command; fails the test with its output when it fails.
inline void mustRun(const std::string& command) {
  gametest::CommandResult done = gametest::run(command);
  ASSERT_EQ(done.status, 0) << command << "\n" << done.output;
}

/// A PNG of square cells of solid colours side by side (ImageMagick colour names or #rrggbb).
inline void makeCells(const std::string& path, int cell, const std::vector<std::string>& colours) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string command = "convert";
  for (const std::string& colour : colours)
    command += " -size " + std::to_string(cell) + "x" + std::to_string(cell) + " 'xc:" + colour + "'";
  command += " +append -define png:color-type=6 '" + path + "'";
  mustRun(command);
}

/// Builds an asset file with tools/assetbuild from the source text; the images it names are read from, and
/// written to, the output's folder.
inline void buildAsset(const std::string& output, const std::string& source) {
  const std::string src = output + ".assets";
  gametest::writeText(src, source);
  mustRun(std::string(ASSETBUILD) + " '" + src + "' '" + output + "'");
}

/// Copies into folder the files that build made in a folder of its own, running build once per test run and
/// key (the tools are slow under the sanitizers).
inline void cached(const std::string& key, const std::string& folder,
                   const std::function<void(const std::string&)>& build) {
  static testsupport::TempDir cache("uitest-assets");
  const std::string made = cache.file(key);
  if (!std::filesystem::exists(made + "/.done")) {
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made);
    build(made);
    if (::testing::Test::HasFatalFailure()) return;
    gametest::writeText(made + "/.done", "");
  }
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(made))
    if (entry.path().filename() != ".done")
      std::filesystem::copy(entry.path(), folder + "/" + entry.path().filename().string(),
                            std::filesystem::copy_options::overwrite_existing);
}

/// A monospaced font NAME.dat (and its image) in the folder: every character of FONT_CHARS is a 10 x 20 glyph
/// with its baseline 16 pixels below its top (ascending 16, descending 4), no tracking; characters it lacks
/// measure 0.
const char* const FONT_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,!?";
inline void buildFont(const std::string& folder, const std::string& name) {
  cached("font-" + name, folder, [&](const std::string& dir) {
    const int count = int(std::string(FONT_CHARS).size());
    mustRun("convert -size " + std::to_string(10 * count) + "x20 xc:white -define png:color-type=6 '" + dir + "/" +
            name + ".png'");
    buildAsset(dir + "/" + name + ".dat",
               "font " + name + ".png\ngrid 10 20 16 " + std::to_string(count) + " \"" + FONT_CHARS + "\"\n");
  });
}

/// The game object over a fresh interpreter and asset binding drawing into a DrawRecorder, on the sandbox's
/// tree; the asset manager reads files from the tree's data folder.
class UiHarness {
 public:
  explicit UiHarness(gametest::Sandbox& sandbox)
      : os(sandbox.root()),
        state(new lua::LuaState),
        app(&os),
        res(new game::LuaResources(state, &context)),
        game(new GameLua(&app, res, state, &context)) {
    resources().setPath((sandbox.root() + "/data").c_str());
  }
  ~UiHarness() noexcept {
    game = nullptr;
    res = nullptr;
  }
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  game::Resources& resources() { return *res->getResources(); }
  /// Runs Lua text with the game table as environment.
  void runLua(const std::string& text) { state->compile(text.c_str(), int(text.size()), "test", game); }
  /// The value of the Lua expression as tostring gives it.
  std::string evalLua(const std::string& expression) {
    runLua("result = _G.tostring(" + expression + ")");
    return game->getString("result").c_str();
  }
  /// The message of the error the Lua text raises; empty when it runs.
  std::string luaError(const std::string& text) {
    try {
      runLua(text);
    } catch (const lang::Throwable& e) {
      return testsupport::messageOf(e);
    }
    return "";
  }

  gametest::RecordingOS os;
  DrawRecorder context;
  lang::Ptr<lua::LuaState> state;
  gametest::TestApp app;
  lang::Ptr<game::LuaResources> res;
  lang::Ptr<GameLua> game;
};

}  // namespace uitest
