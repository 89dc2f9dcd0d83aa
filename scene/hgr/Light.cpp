/*
 * Evaluates one light on the CPU: a smooth distance fall-off between the attenuation start and
 * end, and for spot lights a smooth cone fall-off between the outer and inner cone cosines, both
 * multiplied into the facing term in illuminate().
 */
#include <hgr/Light.h>

#include <cmath>

namespace hgr {

namespace {

/// The smooth step t*t*(3 - 2t).
float smoothStep(float t) { return t * t * (3.f - 2.f * t); }

}  // namespace

Light::Light()
    : m_color(1.f, 1.f, 1.f),
      m_farAttenStart(MAX_RANGE),
      m_farAttenEnd(MAX_RANGE),
      m_innerCone(0.f),
      m_outerCone(MAX_CONE_ANGLE),
      m_innerConeCos(1.f),
      // The cosine of the outer angle itself, as setOuterCone stores it: cone angles count from the axis.
      m_outerConeCos(std::cos(MAX_CONE_ANGLE)) {
  setClassId(LIGHT_CLASS);
  setType(TYPE_OMNI);
}

Light::Light(const Light& other)
    : Node(other),
      m_color(other.m_color),
      m_farAttenStart(other.m_farAttenStart),
      m_farAttenEnd(other.m_farAttenEnd),
      m_innerCone(other.m_innerCone),
      m_outerCone(other.m_outerCone),
      m_innerConeCos(other.m_innerConeCos),
      m_outerConeCos(other.m_outerConeCos) {
  setClassId(LIGHT_CLASS);
}

Node* Light::clone() const { return new Light(*this); }

void Light::setFarAttenStart(float distance) { m_farAttenStart = distance > MAX_RANGE ? MAX_RANGE : distance; }

void Light::setFarAttenEnd(float distance) { m_farAttenEnd = distance > MAX_RANGE ? MAX_RANGE : distance; }

void Light::setInnerCone(float angle) {
  m_innerCone = angle;
  m_innerConeCos = std::cos(angle);
}

void Light::setOuterCone(float angle) {
  m_outerCone = angle;
  m_outerConeCos = std::cos(angle);
}

void Light::setType(Type type) {
  // Clears the NODE_LIGHTTYPE bits and puts the type's two low bits at bits 2 and 3, so TYPE_SPOT
  // (3) becomes 0xC, which type() shifts back down.
  setFlags(static_cast<unsigned short>((flags() & ~NODE_LIGHTTYPE) | ((int(type) & 3) << 2)));
}

float Light::applyDistanceAtten(float d) const {
  // An end at MAX_RANGE, or a NaN end that fails the comparison, means no fall-off.
  if (!(m_farAttenEnd < MAX_RANGE)) return 1.f;
  if (d >= m_farAttenEnd) return 0.f;
  if (d <= m_farAttenStart) return 1.f;
  // Example: start 10 and end 20 with d 15 give t 0.5 and factor 0.5, while d 12 gives t 0.8 and
  // factor 0.896.
  return smoothStep((m_farAttenEnd - d) / (m_farAttenEnd - m_farAttenStart));
}

float Light::applyShapeAtten(float c) const {
  if (type() != TYPE_SPOT) return 1.f;
  if (c < m_outerConeCos) return 0.f;
  if (c >= m_innerConeCos) return 1.f;
  // Example: inner 30 degrees (cos 0.866) and outer 60 degrees (cos 0.5) with c 0.683 give t 0.5
  // and factor 0.5. Equal cosines return before the division.
  return smoothStep((c - m_outerConeCos) / (m_innerConeCos - m_outerConeCos));
}

void Light::illuminate(const math::float3& point, const math::float3& normal, math::float3* out) const {
  *out = math::float3(0.f, 0.f, 0.f);
  if (!enabled()) return;
  const math::float3x4 w = worldTransform();
  const math::float3 toLight = w.translation() - point;
  const float r = math::length(toLight);
  // A near-zero distance would make the division below blow up.
  if (r >= m_farAttenEnd || r < 1e-9f) return;
  const math::float3 l = toLight / r;
  float k = math::dot(l, normal);
  if (k <= 0.f) return;
  k *= applyDistanceAtten(r);
  if (type() == TYPE_SPOT) {
    const math::float3 axis = math::normalize0(math::float3(w.m[0][2], w.m[1][2], w.m[2][2]));
    // The axis is the world transform's third column (local +Z). l points toward the light, so its
    // negation gives the light-to-point cosine.
    k *= applyShapeAtten(-math::dot(l, axis));
  }
  *out = m_color * k;
}

}  // namespace hgr
