/*
 * Implements the set's whole-set edits by walking the table, or a node's direct children looked up
 * by name, skipping null entries. blend folds each set's evaluated pose into running sums and a
 * running slerp, then writes the node's transform once.
 */
#include <hgr/Node.h>
#include <hgr/TransformAnimationSet.h>
#include <math/float3x4.h>
#include <math/quaternion.h>

using math::float3;
using math::float3x4;
using math::quaternion;

namespace hgr {

namespace {

/// Share of its keys that a set's key reduction may add back.
const float OPTIMIZE_RATIO = 0.05f;

}  // namespace

TransformAnimationSet::TransformAnimationSet(int capacity)
    : lang::Hashtable<lang::String, lang::Ptr<TransformAnimation>>(capacity, nullptr) {}

float TransformAnimationSet::endTime() const {
  for (Iterator it = begin(); it != end(); ++it) {
    const TransformAnimation* anim = it.value();
    // Only the position and rotation key counts decide here; scale keys are not considered.
    if (anim && (anim->positionKeys() > 1 || anim->rotationKeys() > 1)) return anim->endTime();
  }
  return 0.f;
}

void TransformAnimationSet::setEndBehaviour(TransformAnimation::BehaviourType behaviour) {
  for (Iterator it = begin(); it != end(); ++it)
    if (it.value()) it.value()->setEndBehaviour(behaviour);
}

void TransformAnimationSet::optimize() {
  for (Iterator it = begin(); it != end(); ++it)
    if (it.value()) it.value()->optimize(OPTIMIZE_RATIO);
}

void TransformAnimationSet::scale(Node* node, float factor) {
  if (!node) return;
  for (Node* child = node->firstChild(); child; child = child->nextSibling())
    if (TransformAnimation* anim = get(child->name())) anim->scale(factor);
}

void TransformAnimationSet::rotate(Node* node, const math::float3x3& m) {
  if (!node) return;
  for (Node* child = node->firstChild(); child; child = child->nextSibling())
    if (TransformAnimation* anim = get(child->name())) anim->rotate(m);
}

void TransformAnimationSet::blend(TransformAnimationSet** sets, const float* times, const float* weights, int count,
                                  Node* node) {
  if (!node) return;
  float3 P(0.f, 0.f, 0.f);
  float3 S(0.f, 0.f, 0.f);
  quaternion Q(0.f, 0.f, 0.f, 1.f);
  float W = 0.f;
  for (int i = 0; i < count; ++i) {
    const float w = weights[i];
    float3 p, s;
    quaternion q;
    const TransformAnimation* anim = sets[i] ? sets[i]->get(node->name()).ptr() : nullptr;
    if (anim) {
      anim->eval(times[i], &p, &q, &s);
    } else {
      const float3x4& tm = node->transform();
      p = tm.translation();
      // Orthonormalizing first strips any scale from the node's rotation part, so the quaternion
      // is built from a pure rotation.
      q = quaternion(tm.rotation().orthonormalize());
      s = float3(1.f, 1.f, 1.f);
    }
    P += p * w;
    S += s * w;
    const float H = W + w;
    // W is the total weight before this set; when it is about zero, this is the first contribution
    // and q is taken as is. After that, slerping by w / H keeps an equal-weighted mean: two sets
    // of weight 0.5 give the second a slerp factor of 0.5 / 1 = 0.5.
    if (H - w < 1e-6f) {
      Q = q;
    } else {
      // q and -q are the same rotation; flipping q when the dot product is negative makes the
      // slerp take the shorter arc.
      if (Q.x * q.x + Q.y * q.y + Q.z * q.z + Q.w * q.w < 0.f) q = q * -1.f;
      Q = Q.slerp(w / H, q);
    }
    W = H;
  }
  node->setTransform(float3x4(Q, P, S));
}

}  // namespace hgr
