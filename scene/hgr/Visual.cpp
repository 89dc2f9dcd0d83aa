/*
 * Implements the drawable node's bounding data, the lookup of effect files and the drawing of a
 * primitive pass by pass. The two box setters store the same corners but set or clear
 * NODE_BOUNDWORLD, which records whether the corners are in the node's own space or in world
 * space. drawPasses brackets each pass with beginPass and endPass, and runs endPass before passing
 * on any exception. getBodyTransform builds a rigid frame from the world transform and the box
 * centre.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <hgr/Visual.h>
#include <io/PathName.h>

namespace hgr {

Visual::Visual()
    : m_cullPlane(0),
      m_boundMin(-MAX_BOUND, -MAX_BOUND, -MAX_BOUND),
      m_boundMax(MAX_BOUND, MAX_BOUND, MAX_BOUND),
      m_boundRadius(MAX_BOUND) {
  setClassId(VISUAL_CLASS);
}

Visual::Visual(const Visual& other)
    : Node(other),
      m_cullPlane(other.m_cullPlane),
      m_boundMin(other.m_boundMin),
      m_boundMax(other.m_boundMax),
      m_boundRadius(other.m_boundRadius) {}

Node* Visual::clone() const { return nullptr; }

lang::String Visual::effectPath(gr::Context* context, const lang::String& name) {
  const io::PathName path(name);
  // A non-empty prefix or directory part means the name already says where it lives, so it is
  // returned unchanged; only a bare name is joined to the context's shader path.
  if (*path.prefix() || *path.directory()) return name;
  return io::PathName(context->shaderPath(), name).fullPath();
}

void Visual::drawPasses(gr::Shader* shader, gr::Primitive* primitive, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    shader->beginPass(pass);
    try {
      primitive->render();
    } catch (...) {
      shader->endPass();
      throw;
    }
    shader->endPass();
  }
}

void Visual::setBoundBox(const math::float3& min, const math::float3& max) {
  m_boundMin = min;
  m_boundMax = max;
  // The cast is needed because the bitwise expression is promoted to int.
  setFlags(static_cast<unsigned short>(flags() & ~NODE_BOUNDWORLD));
}

void Visual::setBoundBoxWorld(const math::float3& min, const math::float3& max) {
  m_boundMin = min;
  m_boundMax = max;
  setFlags(static_cast<unsigned short>(flags() | NODE_BOUNDWORLD));
}

void Visual::setBoundInfinity() {
  m_boundMin = math::float3(-MAX_BOUND, -MAX_BOUND, -MAX_BOUND);
  m_boundMax = math::float3(MAX_BOUND, MAX_BOUND, MAX_BOUND);
}

void Visual::getBodyTransform(math::float3x4* body, math::float3x4* bodyInNode, math::float3x4* nodeInBody) const {
  // Midpoint of the box: min (0,0,0) and max (2,4,6) give a centre of (1,2,3). The default
  // unbounded box gives the origin.
  const math::float3 centre = (m_boundMin + m_boundMax) * 0.5f;
  const math::float3x4 world = worldTransform();
  // Orthonormalising removes scale and shear from the world rotation, so the frame stays rigid.
  const math::float3x4 frame(world.rotation().orthonormalize(), world.transform(centre));
  if (body) *body = frame;
  if (bodyInNode) *bodyInNode = world.inverse() * frame;
  if (nodeInBody) *nodeInBody = frame.inverse() * world;
}

}  // namespace hgr
