// Scene files: the whole loading constructor of hgr::Scene (header, every record and section, the hierarchy,
// bones, lights and user properties) over a context made for the platform the file names, so that the old
// record forms are reached too; then a loaded scene is copied and released, and the copy posed. A damaged
// file must be refused with io::IOException (or io::DataCorruptedException, which is one); any other exception
// aborts.

#include <hgr/Scene.h>
#include <hgr/SceneInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../scene/SceneFileTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  int platform = gr::Context::PLATFORM_GLES2;
  try {
    io::ByteArrayInputStream header(data, static_cast<int>(size));
    hgr::SceneInputStream in(&header);
    // A number that names no platform is loaded on the OpenGL ES 2.0 context, which refuses it.
    if (in.platform() >= 0 && in.platform() < gr::Context::PLATFORM_COUNT) platform = in.platform();
  } catch (const io::IOException&) {
    // The loader refuses it again below.
  }

  scenefiletest::CpuContext context{gr::Context::PlatformType(platform)};
  scenefiletest::StubManager manager;
  lang::Ptr<hgr::Scene> scene;
  try {
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    scene = new hgr::Scene(&context, in, "fuzz/scene.hgr", &manager);
  } catch (const io::IOException&) {
    return 0;
  } catch (const lang::Throwable& e) {
    std::fprintf(stderr, "not an io::IOException: %s\n", e.getMessage().format().c_str());
    abort();
  }

  lang::Ptr<hgr::Scene> copy = new hgr::Scene(*scene);
  scene = nullptr;
  for (float time : {0.f, 0.5f, 1e6f}) copy->applyAnimations(time, 0.25f);
  return 0;
}
