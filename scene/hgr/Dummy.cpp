/*
 * Each constructor marks the node as DUMMY_CLASS, and clone copies the node part and the box
 * through the copy constructor.
 */
#include <hgr/Dummy.h>

namespace hgr {

Dummy::Dummy() : m_boxMin(0.f, 0.f, 0.f), m_boxMax(0.f, 0.f, 0.f) { setClassId(DUMMY_CLASS); }

Dummy::Dummy(const Dummy& other) : Node(other), m_boxMin(other.m_boxMin), m_boxMax(other.m_boxMax) {
  setClassId(DUMMY_CLASS);
}

Node* Dummy::clone() const { return new Dummy(*this); }

void Dummy::setBox(const math::float3& min, const math::float3& max) {
  m_boxMin = min;
  m_boxMax = max;
}

}  // namespace hgr
