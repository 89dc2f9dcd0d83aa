#pragma once
// The transform animations of one scene, keyed by node name: the scene poses its nodes from it, and whole-set
// edits (end behaviour, key reduction, scaling and turning the animations of a node's children) and the
// blending of several sets onto one node work on it.

#include <hgr/TransformAnimation.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3x3.h>

namespace hgr {

class Node;

class TransformAnimationSet : public lang::Hashtable<lang::String, lang::Ptr<TransformAnimation>> {
 public:
  /// An empty set; a capacity above 0 allocates lang::Hashtable_getLargerInt(capacity) buckets up front. A
  /// name that is not in the set yields a null animation.
  explicit TransformAnimationSet(int capacity = 0);

  /// The end time of the first animation in table order with more than one position or rotation key; 0
  /// when there is none.
  float endTime() const;
  /// Sets the end behaviour of every animation.
  void setEndBehaviour(TransformAnimation::BehaviourType behaviour);
  /// Reduces the keys of every animation with the ratio 0.05 (TransformAnimation::optimize).
  void optimize();
  /// Scales the animations stored under the names of node's direct children by factor (not those of the
  /// node itself nor of deeper descendants). A null node changes nothing.
  void scale(Node* node, float factor);
  /// Turns the animations stored under the names of node's direct children by m. A null node changes nothing.
  void rotate(Node* node, const math::float3x3& m);

  /// Poses node from count sets, each evaluated at its own time and weighted: positions and scales are
  /// summed weighted (not divided by the total weight), rotations averaged by running slerp with w / (total
  /// so far). A null set, or one without an animation under the node's name, contributes the node's current
  /// position and rotation and the scale (1, 1, 1). The node's transform is replaced; null node: nothing.
  static void blend(TransformAnimationSet** sets, const float* times, const float* weights, int count, Node* node);
};

}  // namespace hgr
