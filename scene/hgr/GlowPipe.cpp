/*
 * Builds the glow pipe's intermediate targets and effects, and runs its chain of passes in a fixed
 * order. Each pass makes one texture the render target while reading the one the previous pass
 * wrote. Only the last pass writes to the caller's target. The state carried between frames is the
 * pair of trail textures, which trade roles, and the flag that clears the first trail once.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <hgr/Camera.h>
#include <hgr/GlowPipe.h>
#include <hgr/Visual.h>

namespace hgr {

namespace {

// Each intermediate texture is TEXTURE_SIZE square in 8-bit ARGB, created for use as a render
// target.
gr::Texture* renderTarget(gr::Context* context) {
  return context->createTexture(GlowPipe::TEXTURE_SIZE, GlowPipe::TEXTURE_SIZE, 0,
                                gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
                                gr::Context::USAGE_RENDERTARGET);
}

gr::Shader* effect(gr::Context* context, const char* name) {
  return context->createShader(Visual::effectPath(context, name), 0);
}

}  // namespace

GlowPipe::GlowPipe(PipeSetup* setup) : Pipe(setup), m_trailStarted(false) {
  gr::Context* context = setup->context();
  m_glowTexture = renderTarget(context);
  m_blurHTexture = renderTarget(context);
  m_blurVTexture = renderTarget(context);
  m_prevTrailTexture = renderTarget(context);
  m_trailTexture = renderTarget(context);
  m_addShader = effect(context, "pp-add");
  m_trailShader = effect(context, "pp-trail");
  m_mulaShader = effect(context, "pp-mula");
  m_blurHShader = effect(context, "pp-blurh");
  m_blurVShader = effect(context, "pp-blurv");
  m_overlay = createOverlayPrimitive(context, TEXTURE_SIZE, TEXTURE_SIZE);
}

GlowPipe::~GlowPipe() {
  m_overlay = nullptr;
  m_blurVShader = nullptr;
  m_blurHShader = nullptr;
  m_mulaShader = nullptr;
  m_trailShader = nullptr;
  m_addShader = nullptr;
  m_prevTrailTexture = nullptr;
  m_blurVTexture = nullptr;
  m_trailTexture = nullptr;
  m_blurHTexture = nullptr;
  m_glowTexture = nullptr;
}

void GlowPipe::render(gr::Texture* target, gr::Context* context, Scene*, Camera* camera) {
  PipeSetup* frame = setup();
  if (!m_trailStarted) {
    context->setRenderTarget(m_prevTrailTexture);
    context->clear(0, true, false, false);
    m_trailStarted = true;
  }

  context->setRenderTarget(m_glowTexture);
  context->clear(0, true, true, true);
  frame->setTechnique(GLOW_TECHNIQUE);
  // Draws into the freshly cleared glow texture, with the set-up switched to the glow technique;
  // the priority window comes from the class constants, not from the set-up.
  camera->render(context, MIN_PRIORITY, MAX_PRIORITY, frame->visuals(), frame->priorities(), &frame->lightSorter());

  context->setRenderTarget(m_blurHTexture);
  renderOverlay(m_overlay, m_blurHShader, m_glowTexture);

  context->setRenderTarget(m_blurVTexture);
  renderOverlay(m_overlay, m_blurVShader, m_blurHTexture);

  context->setRenderTarget(m_trailTexture);
  m_trailShader->setTexture("BASEMAP1", m_blurVTexture);
  m_trailShader->setTexture("BASEMAP2", m_prevTrailTexture);
  // Both inputs are bound by name just above, so no single texture goes with this overlay.
  renderOverlay(m_overlay, m_trailShader, nullptr);

  context->setRenderTarget(target);
  // Only this pass touches the caller's target; every earlier pass stays in the 256 x 256
  // textures.
  renderOverlay(m_overlay, m_addShader, m_trailTexture);

  // The trail just written becomes the previous trail that the next render reads, and the old
  // previous one is overwritten next time.
  m_trailTexture.swap(m_prevTrailTexture);
}

}  // namespace hgr
