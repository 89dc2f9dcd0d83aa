#pragma once

#include <hgr/Node.h>

namespace hgr {

/// A node that carries a box: a helper object of the modelling tool (an attachment point, a trigger volume).
class Dummy : public Node {
 public:
  /// Class DUMMY_CLASS with the box (0, 0, 0) .. (0, 0, 0).
  Dummy();
  /// Copies the node part (children cloned) and the box.
  Dummy(const Dummy& other);

  /// A new dummy copied from this one.
  Node* clone() const override;

  /// Sets the box's minimum and maximum corners, in the node's own space.
  void setBox(const math::float3& min, const math::float3& max);
  /// The box's minimum corner.
  const math::float3& boxMin() const { return m_boxMin; }
  /// The box's maximum corner.
  const math::float3& boxMax() const { return m_boxMax; }

 private:
  math::float3 m_boxMin;
  math::float3 m_boxMax;
};

}  // namespace hgr
