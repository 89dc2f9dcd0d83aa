/*
 * Keeps one entry per added light with the position it had then. Each query fills the squared
 * distances, sorts pointers to the entries and copies the first lights into a result list that is
 * reused between calls.
 */
#include <hgr/Light.h>
#include <hgr/LightSorter.h>

#include <algorithm>
#include <cmath>

namespace hgr {

LightSorter::LightSorter() {}

LightSorter::~LightSorter() {}

void LightSorter::addLight(Light* light) {
  LightData entry;
  entry.light = light;
  entry.position = light->worldTransform().translation();
  m_entries.add(entry);
}

void LightSorter::collectLights(Node* root) {
  removeLights();
  // Only enabled LIGHT_CLASS nodes are taken. The list is emptied first, so a second call does not
  // duplicate lights.
  for (Node* node = root; node; node = node->next(root)) {
    if (node->enabled() && node->classId() == Node::LIGHT_CLASS) addLight(static_cast<Light*>(node));
  }
}

void LightSorter::removeLights() {
  m_result.clear();
  m_order.clear();
  m_entries.clear();
}

const lang::Array<Light*>& LightSorter::getLightsByDistance(const math::float3& position, int maxCount) {
  // m_order points into m_entries and is rebuilt at each query, so it never has to outlive a
  // change to the entries.
  m_order.clear();
  for (LightData& entry : m_entries) {
    const math::float3 d = entry.position - position;
    entry.distanceSquared = math::dot(d, d);
    m_order.add(&entry);
  }
  // A distance that is not a number (a light at a non-finite position) sorts last, keeping the order strict.
  std::sort(m_order.begin(), m_order.end(), [](const LightData* a, const LightData* b) {
    const float da = std::isnan(a->distanceSquared) ? INFINITY : a->distanceSquared;
    const float db = std::isnan(b->distanceSquared) ? INFINITY : b->distanceSquared;
    return da < db;
  });
  // Clamped both ways: with 5 lights, maxCount 3 gives 3 and maxCount -1 gives 0.
  const int count = std::max(0, std::min(m_order.size(), maxCount));
  m_result.clear();
  for (int i = 0; i < count; ++i) m_result.add(m_order[i]->light);
  return m_result;
}

}  // namespace hgr
