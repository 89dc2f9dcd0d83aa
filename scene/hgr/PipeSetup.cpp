/*
 * Builds the per-frame lists that the render pipes share, in a fixed order where each step reads
 * the previous one's output. The order is: the nodes of the camera's tree, the lights among them,
 * cached transforms, the visible visuals, their distinct shaders, then the distinct priorities of
 * those shaders. A stamp copied from the context's statistics marks which frame the lists belong
 * to, and valid() compares against it.
 */
#include <gr/Context.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/PipeSetup.h>
#include <hgr/Visual.h>
#include <math/float2.h>

#include <algorithm>
#include <functional>

namespace hgr {

PipeSetup::PipeSetup(gr::Context* context) : m_stamp(-1), m_context(context) {}

PipeSetup::~PipeSetup() {}

void PipeSetup::setup(Camera* camera) {
  // The camera's own field of view is put back on every way out.
  struct Restore {
    Camera* camera;
    float fov;
    ~Restore() { camera->setFov(fov); }
  } restore{camera, camera->frustum().fov()};
  const math::float2& scaleBias = m_context->getFovScaleBias();
  // The adjusted field of view is in force only for the steps below; Restore puts the original
  // back. Example: scale 1 and bias 0 leave it unchanged.
  camera->setFov(restore.fov * scaleBias.x + scaleBias.y);
  // The order matters: lights and transforms come from the node list, culling fills m_visuals, and
  // the shader and priority lists derive from the visuals.
  getNodes(camera, m_nodes);
  getLights(m_nodes, m_lightSorter);
  camera->cacheTransforms(m_context, m_nodes);
  camera->cullVisuals(m_nodes, m_visuals);
  getShaders(m_visuals, m_shaders);
  getPriorities(m_shaders, m_priorities);
  // The stamp is taken last, so a setup that throws midway leaves the previous stamp, and valid()
  // keeps reporting the earlier state.
  m_stamp = m_context->statistics().reserved0;
}

bool PipeSetup::valid() const { return m_stamp == m_context->statistics().reserved0; }

void PipeSetup::setTechnique(const char* name) {
  for (gr::Shader* shader : m_shaders) shader->setTechnique(name);
}

void PipeSetup::getNodes(Node* node, lang::Array<Node*>& out) {
  out.clear();
  Node* root = node->root();
  for (Node* n = root; n; n = n->next(root)) out.add(n);
}

void PipeSetup::getLights(const lang::Array<Node*>& nodes, LightSorter& lights) {
  lights.removeLights();
  for (Node* node : nodes) {
    if (node->enabled() && node->classId() == Node::LIGHT_CLASS) lights.addLight(static_cast<Light*>(node));
  }
}

void PipeSetup::getShaders(const lang::Array<Visual*>& visuals, lang::Array<gr::Shader*>& out) {
  out.clear();
  for (Visual* visual : visuals) visual->getShaders(out);
  // Sorting by pointer value puts duplicates side by side so that std::unique can drop them. The
  // resulting order follows addresses only.
  std::sort(out.begin(), out.end(), std::less<gr::Shader*>());
  out.resize(int(std::unique(out.begin(), out.end()) - out.begin()));
}

void PipeSetup::getPriorities(const lang::Array<gr::Shader*>& shaders, lang::Array<int>& out) {
  out.clear();
  for (gr::Shader* shader : shaders) out.add(shader->priority());
  // The list is sorted descending, then made unique. Example: priorities 2, 5, 2, 0 become 5, 2,
  // 0.
  std::sort(out.begin(), out.end(), std::greater<int>());
  out.resize(int(std::unique(out.begin(), out.end()) - out.begin()));
}

}  // namespace hgr
