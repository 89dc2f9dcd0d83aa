#pragma once
// The abstract drawable node: meshes, lines, consoles and particle systems. A visual carries a bound box
// and radius that cameras cull against, and draws the parts of itself that belong to one render priority.

#include <gr/Shader.h>
#include <hgr/Node.h>
#include <lang/Array.h>

namespace gr {
class Context;
class Primitive;
}  // namespace gr

namespace hgr {

class Camera;

class Visual : public Node {
 public:
  /// The bound radius of a visual that is never culled, and the extent of the unbounded box.
  static constexpr float MAX_BOUND = 1e10f;

  /// Class VISUAL_CLASS, unbounded box (-MAX_BOUND .. MAX_BOUND on every axis) and radius MAX_BOUND.
  Visual();
  /// Copies the node part (children cloned), the cull plane, the bound box and the radius.
  Visual(const Visual& other);

  /// Null: a visual of no concrete class cannot be copied.
  Node* clone() const override;
  /// Draws the parts of the visual whose shader has the given render priority, seen from the camera.
  virtual void render(gr::Context* context, Camera* camera, int priority) = 0;
  /// Appends the shaders the visual draws with.
  virtual void getShaders(lang::Array<gr::Shader*>& shaders) = 0;
  /// Recomputes the bound box and radius from the visual's geometry.
  virtual void computeBound() = 0;

  /// The path under which the context loads the named effect: a bare name (no directory) is taken from the
  /// context's shader directory, a name with a directory stands as given. createShader appends ".fx".
  static lang::String effectPath(gr::Context* context, const lang::String& name);

  /// Runs the shader over the primitive: begin, then, when the current technique has passes,
  /// setParameters() and the primitive drawn once in each pass, then end. endPass and end run also when
  /// something throws.
  template <class SetParameters>
  static void drawWithEffect(gr::Shader* shader, gr::Primitive* primitive, SetParameters&& setParameters);
  /// Draws the primitive once in each of the shader's passes 0 .. passes - 1 (begin has run); endPass runs
  /// also when the drawing throws.
  static void drawPasses(gr::Shader* shader, gr::Primitive* primitive, int passes);

  /// Sets the radius of the bounding sphere (MAX_BOUND: never culled).
  void setBoundRadius(float radius) { m_boundRadius = radius; }
  /// Stores the box in the node's own space (clears NODE_BOUNDWORLD).
  void setBoundBox(const math::float3& min, const math::float3& max);
  /// Stores the box in world space (sets NODE_BOUNDWORLD).
  void setBoundBoxWorld(const math::float3& min, const math::float3& max);
  /// Makes the box unbounded on every axis; the radius and the world-space bit stay.
  void setBoundInfinity();
  /// The bounding sphere's radius.
  float boundRadius() const { return m_boundRadius; }
  /// The bound box's minimum corner.
  const math::float3& boundBoxMin() const { return m_boundMin; }
  /// The bound box's maximum corner.
  const math::float3& boundBoxMax() const { return m_boundMax; }
  /// True when the bound box is given in world space.
  bool isBoundBoxWorld() const { return (flags() & NODE_BOUNDWORLD) != 0; }
  /// The view-frustum plane (0 to 5) that rejected the visual last; frustum tests try it first.
  int cullPlane() const { return m_cullPlane; }
  /// Records the plane that rejected the visual.
  void setCullPlane(int plane) { m_cullPlane = plane; }

  /// The visual's rigid body frame: its world rotation orthonormalised, placed at the bound box's centre.
  /// Each output may be null: body receives that frame in world space, bodyInNode the frame in the node's
  /// space (inverse world transform times body), nodeInBody the node's world transform in the frame's space.
  void getBodyTransform(math::float3x4* body, math::float3x4* bodyInNode, math::float3x4* nodeInBody) const;

 private:
  int m_cullPlane;
  math::float3 m_boundMin;
  math::float3 m_boundMax;
  float m_boundRadius;
};

template <class SetParameters>
void Visual::drawWithEffect(gr::Shader* shader, gr::Primitive* primitive, SetParameters&& setParameters) {
  const int passes = shader->begin();
  try {
    if (passes > 0) {
      setParameters();
      drawPasses(shader, primitive, passes);
    }
  } catch (...) {
    shader->end();
    throw;
  }
  shader->end();
}

}  // namespace hgr
