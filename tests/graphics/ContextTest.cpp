// What the abstract context and its objects do themselves: platform names, logical size and orientation,
// the frame guard, statistics, the lock protocol of context objects and the shader parameter names.
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <io/AppDataRoot.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <cstdio>
#include <string>

#include "NullContext.h"

using gr::Context;

namespace {

// A context that keeps its size and orientation, counts its frame brackets and does nothing else.
class FakeContext : public graphicstest::NullContext {
 public:
  // Native size; width() and height() swap them for the 90 and 270 degree orientations.
  int w = 1920, h = 1080;
  OrientationType o = ORIENTATION_0;
  int scenesBegun = 0, scenesEnded = 0;
  // When set, the destructor raises this flag, so a test can see when the last reference went
  // away.
  bool* destroyed = nullptr;

  ~FakeContext() override {
    if (destroyed) *destroyed = true;
  }

  gr::CubeTexture* createCubeTexture(const lang::String&) override {
    // Throws so that a test can check the exception that reaches the caller.
    lang::throwError(gr::GraphicsException(lang::Format("Cube textures not supported")));
  }
  // Records what the stream form of createImage receives.
  std::string decodedName, decodedBytes;
  gr::Image* createImage(io::InputStream& in, const lang::String& name) override {
    decodedName = name.c_str();
    // Reads every byte the stream reports as available and keeps them with the name; returns null
    // because the tests only check what arrived.
    std::string bytes(size_t(in.available()), '\0');
    in.read(&bytes[0], int(bytes.size()));
    decodedBytes = bytes;
    return nullptr;
  }
  using NullContext::createImage;
  gr::SurfaceFormat surfaceFormat() const override { return gr::SurfaceFormat::R5G6B5; }
  int width() const override { return (o == ORIENTATION_90 || o == ORIENTATION_270) ? h : w; }
  int height() const override { return (o == ORIENTATION_90 || o == ORIENTATION_270) ? w : h; }
  int nativeWidth() const override { return w; }
  int nativeHeight() const override { return h; }
  OrientationType orientation() const override { return o; }
  void setOrientation(OrientationType orientation) override { o = orientation; }
  // Sets only the native size; the logical size follows from the current orientation.
  void reset(int width, int height) override {
    w = width;
    h = height;
  }
  void beginScene() override { ++scenesBegun; }
  void endScene() override { ++scenesEnded; }
};

TEST(Context, PlatformNames) {
  const char* keys[] = {"dx", "egl", "psp", "sw", "n3d", "gles2", "gl1", "gl2", "openvg"};
  const char* descriptions[] = {"DirectX",           "OpenGL ES 1.1", "Playstation Portable",
                                "Software Renderer", "Nokia N3D",     "OpenGL ES 2.0",
                                "OpenGL 1.4",        "OpenGL 2.0",    "OpenVG 1.1"};
  // Each table is indexed by the PlatformType value, and values out of range (9, -1) give empty
  // strings.
  for (int p = 0; p < Context::PLATFORM_COUNT; ++p) {
    EXPECT_STREQ(Context::getString(Context::PlatformType(p)), keys[p]);
    EXPECT_STREQ(Context::getDescription(Context::PlatformType(p)), descriptions[p]);
  }
  EXPECT_STREQ(Context::getString(Context::PlatformType(9)), "");
  EXPECT_STREQ(Context::getDescription(Context::PlatformType(-1)), "");
  lang::Ptr<FakeContext> c = new FakeContext;
  EXPECT_STREQ(c->platformString(), "gles2");
}

TEST(Context, OrientationAndLogicalSize) {
  lang::Ptr<FakeContext> c = new FakeContext;
  // 1920 / 1080 = 1.7777778.
  EXPECT_FLOAT_EQ(c->aspect(), 1.7777778f);

  // A point of the native 1920 x 1080 surface lands inside the logical area in every orientation.
  struct {
    Context::OrientationType o;
    int w, h, x, y;
  } cases[] = {
      {Context::ORIENTATION_0, 1920, 1080, 100, 200},
      {Context::ORIENTATION_90, 1080, 1920, 200, 1820},
      {Context::ORIENTATION_180, 1920, 1080, 1820, 880},
      {Context::ORIENTATION_270, 1080, 1920, 880, 100},
  };
  for (const auto& k : cases) {
    c->setOrientation(k.o);
    EXPECT_EQ(c->width(), k.w);
    EXPECT_EQ(c->height(), k.h);
    // The native point (100, 200) turns as follows: at 90 degrees to (200, 1920 - 100 = 1820), at
    // 180 to (1920 - 100, 1080 - 200) = (1820, 880), at 270 to (1080 - 200, 100) = (880, 100).
    int x = 100, y = 200;
    c->transformPointToScreen(x, y);
    EXPECT_EQ(x, k.x) << "orientation " << k.o;
    EXPECT_EQ(y, k.y) << "orientation " << k.o;
  }
}

TEST(Context, RenderSceneBracketsOneFrame) {
  bool destroyed = false;
  FakeContext* raw = new FakeContext;
  raw->destroyed = &destroyed;
  lang::Ptr<FakeContext> c = raw;
  {
    // The guard calls beginScene when it is built and endScene when it goes out of scope.
    Context::RenderScene scene(c);
    EXPECT_EQ(c->scenesBegun, 1);
    EXPECT_EQ(c->scenesEnded, 0);
  }
  EXPECT_EQ(c->scenesEnded, 1);

  // Also when the frame's drawing throws; and the guard keeps the context alive meanwhile.
  try {
    Context::RenderScene scene(c);
    // Drops the test's own reference; the guard's reference is now the only one keeping the
    // context alive.
    c = nullptr;
    EXPECT_FALSE(destroyed);
    lang::throwError(gr::GraphicsException(lang::Format("drawing failed")));
  } catch (const gr::GraphicsException&) {
  }
  EXPECT_TRUE(destroyed);  // the guard held the last reference
}

TEST(Context, StatisticsAndTextureShadowing) {
  lang::Ptr<FakeContext> c = new FakeContext;
  Context::Statistics& s = c->statistics();
  EXPECT_EQ(s.vertices + s.primitives + s.drawCalls + s.imageQuads + s.images, 0);
  s.vertices = 6;
  s.drawCalls = 1;
  s.textureBytes = 4096;
  s.reserved0 = s.reserved1 = s.imageBatches = 3;
  s.reset();
  const int* all = &s.reserved0;
  // Walks the eleven int counters starting at reserved0; reset() must have zeroed every one of
  // them, including the reserved ones and imageBatches.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(all[i], 0) << "counter " << i;
  // Ties the walk above to the struct: eleven ints and nothing else.
  EXPECT_EQ(sizeof(Context::Statistics), 11 * sizeof(int));

  EXPECT_FALSE(c->isTextureShadowingEnabled());
  c->enableTextureShadowing(true);
  EXPECT_TRUE(c->isTextureShadowingEnabled());
  // The fake's override throws; this checks that the exception passes through to the caller
  // unchanged.
  EXPECT_THROW(c->createCubeTexture("sky"), gr::GraphicsException);
}

TEST(Context, CreatesImagesFromFiles) {
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "gr_context_image.tga";
  // The content is six plain bytes; the fake only records them and decodes nothing.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("pixels", f);
  std::fclose(f);

  lang::Ptr<FakeContext> c = new FakeContext;
  Context& context = *c;  // callers hold the interface
  // The path form opens the file and hands the stream and the path, as the name, to the stream
  // form.
  context.createImage(lang::String(path.c_str()));
  EXPECT_EQ(c->decodedName, path);
  EXPECT_EQ(c->decodedBytes, "pixels");
  // A missing file fails with an IOException.
  EXPECT_THROW(context.createImage(lang::String((dir + "gr_no_such_image.tga").c_str())), io::IOException);

  // Under the save directory, by a name relative to it.
  const io::AppDataRoot oldRoot = io::AppDataRoot::current();
  io::AppDataRoot::set(dir.c_str());
  context.createImageFromAppData("gr_context_image.tga");
  // The stream form receives the relative name, not the joined path.
  EXPECT_EQ(c->decodedName, "gr_context_image.tga");
  EXPECT_EQ(c->decodedBytes, "pixels");
  EXPECT_THROW(context.createImageFromAppData("gr_no_such_image.tga"), io::IOException);
  io::AppDataRoot::set(oldRoot.path(), oldRoot.directory());
  std::remove(path.c_str());
}

// A context object that does not override the lock protocol, and one that records it.
class PlainObject : public gr::ContextObject {
 public:
  // Does not override lock or unlock, so locked() reports LOCK_READWRITE and a Lock guard on it
  // has no effect beyond its reference.
  PlainObject() : ContextObject(CLASSID_PALETTE) {}
};

class RecordingObject : public gr::ContextObject {
 public:
  std::string* log;
  explicit RecordingObject(std::string* l) : ContextObject(CLASSID_TEXTURE), log(l) {}
  ~RecordingObject() override { *log += "deleted "; }
  void lock(LockType type) override { *log += "lock" + std::to_string(type) + " "; }
  void unlock() override { *log += "unlock "; }
};

TEST(ContextObject, LockProtocol) {
  lang::Ptr<PlainObject> plain = new PlainObject;
  EXPECT_EQ(plain->locked(), gr::ContextObject::LOCK_READWRITE);
  EXPECT_EQ(plain->classId(), gr::ContextObject::CLASSID_PALETTE);
  { gr::ContextObject::Lock lock(plain, gr::ContextObject::LOCK_WRITE); }
  // The guard added its own reference and gave it back, leaving only the test's.
  EXPECT_EQ(plain->references(), 1);

  // The guard locks, unlocks and only then lets go of its reference, which may be the last.
  std::string log;
  {
    // The guard holds the only reference to the new object, so releasing it deletes the object;
    // the log shows that this comes after the unlock.
    gr::ContextObject::Lock lock(new RecordingObject(&log), gr::ContextObject::LOCK_READ);
    log += "use ";
  }
  EXPECT_EQ(log, "lock1 use unlock deleted ");
  { gr::ContextObject::Lock nothing(nullptr, gr::ContextObject::LOCK_READ); }
}

class PlainImage : public gr::Image {
 public:
  // Fills in the members that must be overridden, with no behaviour, so the base defaults can be
  // checked.
  void draw(Context*, float, float, int, int, int, int, float, float) override {}
  void draw(Context*, float, float, float, float, const math::float2*) override {}
  void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&, const void*,
           const gr::SurfaceFormat&) override {}
  void clear() override {}
  int width() const override { return 1; }
  int height() const override { return 1; }
  gr::SurfaceFormat format() const override { return gr::SurfaceFormat(); }
  void getData(void**, int*) const override {}
};

TEST(ContextObject, ClassIdsAndImageDefaults) {
  lang::Ptr<PlainImage> image = new PlainImage;
  EXPECT_EQ(image->getTexture(), nullptr);
  EXPECT_EQ(image->classId(), gr::ContextObject::CLASSID_IMAGE);
}

TEST(Shader, ParameterNames) {
  EXPECT_EQ(gr::Shader::toParamType("TIME"), gr::Shader::TIME);
  EXPECT_EQ(gr::Shader::toParamType("PROJTM"), gr::Shader::PROJTM);
  // Names are matched case-sensitively: "time" is not TIME.
  EXPECT_EQ(gr::Shader::toParamType("time"), gr::Shader::NONE);
  EXPECT_EQ(gr::Shader::toParamType("UNKNOWN"), gr::Shader::NONE);
  EXPECT_STREQ(gr::Shader::toString(gr::Shader::LIGHTC7), "LIGHTC7");
  // LIGHTC7 has the value 25; 26 lies past the table and gives an empty name.
  EXPECT_STREQ(gr::Shader::toString(gr::Shader::ParamType(25)), "LIGHTC7");
  EXPECT_STREQ(gr::Shader::toString(gr::Shader::ParamType(26)), "");
  // Every parameter's name converts back to the same value.
  for (int p = 0; p < gr::Shader::PARAM_COUNT; ++p)
    EXPECT_EQ(gr::Shader::toParamType(gr::Shader::toString(gr::Shader::ParamType(p))), p);
}

}  // namespace
