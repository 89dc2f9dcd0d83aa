/*
 * Non-virtual parts of the rendering interface: the reset of the frame counters, the frame scope
 * guard, image loading through a file or save-directory stream handed to the virtual stream
 * decoder, the platform name tables, and the rotation of native points into the logical screen.
 */
#include <gr/Context.h>
#include <io/AppDataInputStream.h>
#include <io/FileInputStream.h>

namespace gr {

namespace {

// Both tables are indexed by PlatformType and list the platforms in its order, so their entries
// must move with the enum.
const char* const PLATFORM_KEYS[Context::PLATFORM_COUNT] = {"dx",    "egl", "psp", "sw",    "n3d",
                                                            "gles2", "gl1", "gl2", "openvg"};
const char* const PLATFORM_DESCRIPTIONS[Context::PLATFORM_COUNT] = {
    "DirectX",       "OpenGL ES 1.1", "Playstation Portable", "Software Renderer", "Nokia N3D",
    "OpenGL ES 2.0", "OpenGL 1.4",    "OpenGL 2.0",           "OpenVG 1.1"};

bool validPlatform(int p) { return p >= 0 && p < Context::PLATFORM_COUNT; }

}  // namespace

void Context::Statistics::reset() {
  reserved0 = reserved1 = 0;
  vertices = primitives = drawCalls = imageQuads = 0;
  imageBatches = 0;
  textureBytes = textures = imageBytes = images = 0;
}

// A null context makes the guard do nothing at either end.
Context::RenderScene::RenderScene(Context* context) : m_context(context) {
  if (m_context) m_context->beginScene();
}

Context::RenderScene::~RenderScene() {
  if (m_context) m_context->endScene();
}

Context::Context() : m_textureShadowing(false) {}

Context::~Context() {}

// The stream is a local of this call, so it closes when the decoder returns or throws.
Image* Context::createImage(const lang::String& path) {
  io::FileInputStream in(path);
  return createImage(in, path);
}

Image* Context::createImageFromAppData(const lang::String& path) {
  io::AppDataInputStream in(path);
  return createImage(in, path);
}

float Context::aspect() const { return float(width()) / float(height()); }

const char* Context::getString(PlatformType platform) { return validPlatform(platform) ? PLATFORM_KEYS[platform] : ""; }

const char* Context::getDescription(PlatformType platform) {
  return validPlatform(platform) ? PLATFORM_DESCRIPTIONS[platform] : "";
}

const char* Context::platformString() const { return getString(platform()); }

void Context::transformPointToScreen(int& x, int& y) const {
  const int w = width(), h = height();
  const int x0 = x, y0 = y;
  switch (orientation()) {
    // Example with width 320 and height 480: the point (10, 20) becomes (20, 470).
    case ORIENTATION_90:
      x = y0;
      y = h - x0;
      break;
    case ORIENTATION_180:
      x = w - x0;
      y = h - y0;
      break;
    case ORIENTATION_270:
      x = w - y0;
      y = x0;
      break;
    default:
      break;
  }
}

}  // namespace gr
