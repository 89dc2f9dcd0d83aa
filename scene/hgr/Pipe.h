#pragma once
// A render pipe turns one camera's view of a scene into pixels of a render target. Every pipe of a frame
// draws from one shared PipeSetup, which the caller prepares first:
//
//   if (!setup->valid()) setup->setup(camera);   // or every frame
//   for (Pipe* pipe : pipes) pipe->render(target, context, scene, camera);
//
// Pipes neither clear the target nor begin or end the context's scene: the caller does. The base also
// provides the full-screen quad and the operation that draws a texture through an effect onto it, which the
// post-processing pipes use.

#include <hgr/PipeSetup.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
class Primitive;
class Shader;
class Texture;
}  // namespace gr

namespace hgr {

class Camera;
class Scene;

class Pipe : public lang::Object {
 public:
  /// A pipe drawing from the set-up (not null), which it keeps alive.
  explicit Pipe(PipeSetup* setup);
  ~Pipe() override;

  /// Draws this pipe's contribution of the camera's view into target (null: the context's default target).
  /// The set-up must have been prepared for the camera.
  virtual void render(gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera) = 0;

  /// The shared set-up.
  PipeSetup* setup() const { return m_setup; }

  /// Draws the quad through every pass of the shader's current technique, after binding source (unless null)
  /// as the shader's "BASEMAP" and giving the quad the shader. The pass and the effect are ended also when
  /// the drawing throws.
  static void renderOverlay(gr::Primitive* quad, gr::Shader* shader, gr::Texture* source);
  /// A new full-screen quad for a target of width x height pixels: a static triangle strip of four vertices
  /// spanning -1..1 in x and y at z 0.001, with texture coordinates 0..1 (v upwards), or on the "dx"
  /// platform shifted by half a texel with v downwards.
  static lang::Ptr<gr::Primitive> createOverlayPrimitive(gr::Context* context, int width, int height);

  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

 private:
  lang::Ptr<PipeSetup> m_setup;
};

}  // namespace hgr
