// A graphics context without a device for the toolkit's tests and fuzz targets: images are created from any
// file (a PNG's size is taken from its header, anything else is 64 x 64), and every image draw is recorded with
// the quad it asked for and the render state it was drawn under.
#pragma once

#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>

#include <string>
#include <vector>

#include "../graphics/NullContext.h"

namespace toolkittest {

class RecordingContext;

/// One image draw.
struct DrawCall {
  const gr::Image* image = nullptr;
  /// The image's name (the path it was created from).
  std::string imageName;
  float x = 0, y = 0, w = 0, h = 0;
  /// Texture-coordinate form: the four corners; source-rectangle form: the rectangle.
  bool textured = false;
  math::float2 uv[4];
  int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
  /// The render state's pivot and angle when the draw came.
  float pivotX = 0, pivotY = 0, angle = 0;
  /// The render state's scale, translation and alpha factor when the draw came.
  float scaleX = 1, scaleY = 1, translationX = 0, translationY = 0, alpha = 1;
};

class FakeTexture : public gr::Texture {
 public:
  FakeTexture(int w, int h) : m_w(w), m_h(h) {}
  void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&, const void*,
           const gr::SurfaceFormat&) override {}
  void clear() override {}
  gr::Rect rect() const override { return gr::Rect(m_w, m_h); }
  void getData(void** data, int* pitch) const override {
    *data = nullptr;
    *pitch = 0;
  }
  const lang::String& getName() const override { return m_name; }
  void setName(const lang::String& name) override { m_name = name; }
  int width() const override { return m_w; }
  int height() const override { return m_h; }
  gr::SurfaceFormat format() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }

 private:
  int m_w, m_h;
  lang::String m_name;
};

class RecordingImage : public gr::Image {
 public:
  RecordingImage(RecordingContext* context, const std::string& name, int w, int h, bool withTexture);
  ~RecordingImage() override;

  void draw(gr::Context*, float x, float y, int sx, int sy, int sw, int sh, float w, float h) override;
  void draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv) override;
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
  gr::Texture* getTexture() const override { return m_texture.ptr(); }
  const std::string& name() const { return m_name; }

 private:
  RecordingContext* m_context;
  std::string m_name;
  int m_w, m_h;
  lang::Ptr<gr::Texture> m_texture;

  DrawCall call(float x, float y, float w, float h) const;
};

class RecordingContext : public graphicstest::NullContext {
 public:
  /// Whether created images have a texture (and so sprites compute texture coordinates).
  bool texturedImages = true;
  /// Every image draw so far.
  std::vector<DrawCall> calls;
  /// Names of the images created so far, and how many images are alive.
  std::vector<std::string> created;
  int liveImages = 0;

  using NullContext::createImage;
  gr::Image* createImage(io::InputStream& in, const lang::String& name) override {
    int w = 64, h = 64;
    unsigned char header[24] = {};
    if (in.read(header, 24) == 24 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G') {
      w = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
      h = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
    }
    created.push_back(name.c_str());
    return new RecordingImage(this, name.c_str(), w, h, texturedImages);
  }
  gr::Image* createImage(int w, int h, int, const gr::SurfaceFormat&, gr::Palette*) override {
    return new RecordingImage(this, "", w, h, texturedImages);
  }
};

inline RecordingImage::RecordingImage(RecordingContext* context, const std::string& name, int w, int h,
                                      bool withTexture)
    : m_context(context), m_name(name), m_w(w), m_h(h), m_texture(withTexture ? new FakeTexture(w, h) : nullptr) {
  ++m_context->liveImages;
}

inline RecordingImage::~RecordingImage() { --m_context->liveImages; }

inline DrawCall RecordingImage::call(float x, float y, float w, float h) const {
  DrawCall c;
  c.image = this;
  c.imageName = m_name;
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  gr::RenderState2D& s = m_context->getRenderState2D();
  c.pivotX = s.pivot[0];
  c.pivotY = s.pivot[1];
  c.angle = s.rotationAngle;
  c.scaleX = s.scale[0];
  c.scaleY = s.scale[1];
  c.translationX = s.translation[0];
  c.translationY = s.translation[1];
  c.alpha = s.alphaFactor;
  return c;
}

inline void RecordingImage::draw(gr::Context*, float x, float y, int sx, int sy, int sw, int sh, float w, float h) {
  DrawCall c = call(x, y, w, h);
  c.srcX = sx;
  c.srcY = sy;
  c.srcW = sw;
  c.srcH = sh;
  m_context->calls.push_back(c);
}

inline void RecordingImage::draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv) {
  DrawCall c = call(x, y, w, h);
  c.textured = true;
  for (int i = 0; i < 4; ++i) c.uv[i] = uv[i];
  m_context->calls.push_back(c);
}

}  // namespace toolkittest
