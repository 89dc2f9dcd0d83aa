#pragma once
// The pipe that lays a glow with a trail over the image already in the render target. It draws the visible
// visuals once more with their "GLOW" technique into a 256 x 256 texture, blurs that horizontally
// ("pp-blurh") and vertically ("pp-blurv"), combines the result with the previous frame's trail
// ("pp-trail", which reads the blurred glow as BASEMAP1 and the previous trail as BASEMAP2) and draws the new
// trail over the whole target ("pp-add"). The blur kernels, the trail's decay and the blend states live in
// those effect files. Visuals whose effect has no "GLOW" technique draw nothing into the glow.
//
// The pipe keeps one frame of history: the trail textures swap after each render. The first render starts
// from a black trail; a new pipe starts a new trail.

#include <hgr/Pipe.h>
#include <lang/Ptr.h>

namespace hgr {

class GlowPipe : public Pipe {
 public:
  /// Side of the square textures the glow is computed in, whatever the target's size.
  static constexpr int TEXTURE_SIZE = 256;
  /// The technique the visuals draw their glow with.
  static constexpr const char* GLOW_TECHNIQUE = "GLOW";
  /// The lowest and highest render priority of the visuals drawn into the glow.
  static constexpr int MIN_PRIORITY = -1;
  static constexpr int MAX_PRIORITY = 100;

  /// Creates, on the set-up's context, the five render-target textures, the effects "pp-add", "pp-trail",
  /// "pp-mula", "pp-blurh" and "pp-blurv" (from the context's shader directory) and the full-screen quad.
  /// Throws what the context throws; nothing is kept then.
  explicit GlowPipe(PipeSetup* setup);
  ~GlowPipe() override;

  /// One glow frame over target (null: the context's default target). The scene is not used. The effects of
  /// the frame's visuals keep the "GLOW" technique afterwards.
  void render(gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera) override;

  /// Target of the visuals drawn with the "GLOW" technique.
  gr::Texture* glowTexture() const { return m_glowTexture; }
  /// The horizontally blurred glow.
  gr::Texture* blurHTexture() const { return m_blurHTexture; }
  /// The glow blurred both ways.
  gr::Texture* blurVTexture() const { return m_blurVTexture; }
  /// The trail the next render writes (after a render: the one before last).
  gr::Texture* trailTexture() const { return m_trailTexture; }
  /// The trail of the last render, which the next one fades.
  gr::Texture* previousTrailTexture() const { return m_prevTrailTexture; }
  /// The "pp-trail" effect.
  gr::Shader* trailShader() const { return m_trailShader; }

 private:
  lang::Ptr<gr::Texture> m_glowTexture;
  lang::Ptr<gr::Texture> m_blurHTexture;
  lang::Ptr<gr::Texture> m_trailTexture;
  lang::Ptr<gr::Texture> m_blurVTexture;
  lang::Ptr<gr::Texture> m_prevTrailTexture;
  lang::Ptr<gr::Shader> m_addShader;
  lang::Ptr<gr::Shader> m_trailShader;
  lang::Ptr<gr::Shader> m_mulaShader;
  lang::Ptr<gr::Shader> m_blurHShader;
  lang::Ptr<gr::Shader> m_blurVShader;
  lang::Ptr<gr::Primitive> m_overlay;
  // A new render target holds undefined pixels: the first render clears the previous trail.
  bool m_trailStarted;
};

}  // namespace hgr
