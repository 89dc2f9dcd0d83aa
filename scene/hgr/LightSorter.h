#pragma once
// Gathers the enabled lights of a scene with their world positions and answers which lights are nearest to a
// point: meshes pass the few nearest to their effects. Positions are captured when a light is added; a light
// that moves afterwards keeps its old position here until it is added again.

#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3.h>

namespace hgr {

class Light;
class Node;

class LightSorter {
 public:
  /// One added light.
  struct LightData {
    /// Squared distance to the point of the last query; 0 when added.
    float distanceSquared = 0.f;
    /// The light, held by a counted reference.
    lang::Ptr<Light> light;
    /// The light's world position when it was added.
    math::float3 position;
  };

  /// Empty lists.
  LightSorter();
  ~LightSorter();

  /// Adds the light (not null) at the translation of its current world transform.
  void addLight(Light* light);
  /// Replaces the lights with every enabled light node of the subtree of root (root included).
  void collectLights(Node* root);
  /// Drops every light and the last answer, releasing the light references.
  void removeLights();
  /// The number of added lights.
  int lights() const { return m_entries.size(); }
  /// The added light at index 0 .. lights() - 1, in the order added.
  Light* getLight(int index) const { return m_entries[index].light; }

  /// The at most maxCount lights nearest to the world position, nearest first (equal distances in no defined
  /// order). The list belongs to the sorter and is valid until the next call or change.
  const lang::Array<Light*>& getLightsByDistance(const math::float3& position, int maxCount);

  LightSorter(const LightSorter&) = delete;
  LightSorter& operator=(const LightSorter&) = delete;

 private:
  lang::Array<Light*> m_result;
  lang::Array<LightData> m_entries;
  lang::Array<LightData*> m_order;
};

}  // namespace hgr
