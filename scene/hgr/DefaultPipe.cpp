/*
 * Draws one priority window of the frame its PipeSetup prepared. Before the camera renders the
 * frame's visuals, it sets the render target and a fixed technique, and gives every shader linear
 * fog parameters.
 */
#include <gr/Context.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/DefaultPipe.h>
#include <hgr/Scene.h>
#include <math/float4.h>

#include <cmath>

namespace hgr {

DefaultPipe::DefaultPipe(PipeSetup* setup, const lang::String& technique, int minPriority, int maxPriority)
    : Pipe(setup), m_minPriority(minPriority), m_maxPriority(maxPriority) {
  // The name is copied into the fixed-size m_technique buffer.
  technique.get(m_technique, int(sizeof(m_technique)));
}

DefaultPipe::~DefaultPipe() {}

void DefaultPipe::getFogParameters(const Scene* scene, math::float4* range, math::float4* color) {
  *range = math::float4(0.f, 0.f, 0.f, 0.f);
  *color = math::float4(0.f, 0.f, 0.f, 0.f);
  if (!scene || scene->fogType() != Scene::FOG_LINEAR) return;
  const float start = scene->fogStart();
  const float end = scene->fogEnd();
  float span = end - start;
  // Equal distances would divide by zero; nearly equal ones give a factor no effect can hold.
  if (!(std::fabs(span) >= MIN_FOG_SPAN)) span = MIN_FOG_SPAN;
  *range = math::float4(start, end, 1.f / span, 0.f);
  const math::float3& c = scene->fogColor();
  *color = math::float4(c.x, c.y, c.z, 1.f);
}

void DefaultPipe::render(gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera) {
  PipeSetup* frame = setup();
  math::float4 fogRange, fogColor;
  getFogParameters(scene, &fogRange, &fogColor);
  // Without linear fog every shader still receives the zero vectors.
  for (gr::Shader* shader : frame->shaders()) {
    shader->setVector("FOG_RANGE", fogRange);
    shader->setVector("FOG_COLOR", fogColor);
  }
  context->setRenderTarget(target);
  frame->setTechnique(m_technique);
  // Draws the frame's lists and light sorter, not the camera's own.
  camera->render(context, m_minPriority, m_maxPriority, frame->visuals(), frame->priorities(), &frame->lightSorter());
}

}  // namespace hgr
