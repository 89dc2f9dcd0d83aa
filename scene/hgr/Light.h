#pragma once
// The light-source node: a colour, a distance range with a smooth fall-off, an optional cone and a type. The
// light sits at the translation of its world transform and points along its local +Z axis. Meshes pass the
// nearest lights to their effects; illuminate() evaluates one light on the CPU.

#include <hgr/Node.h>
#include <math/float3.h>

namespace hgr {

class Light : public Node {
 public:
  /// The light type, kept in flag bits 2 and 3. Only spot lights use the cone; the other types are lit
  /// alike, by distance only.
  enum Type {
    /// No type given; lit by distance.
    TYPE_NONE = 0,
    /// Stored by scene files for directional lights; lit by distance like the others.
    TYPE_DIRECT = 1,
    /// A point light; the type of a new light.
    TYPE_OMNI = 2,
    /// A point light limited to a cone around its +Z axis.
    TYPE_SPOT = 3
  };

  /// The largest attenuation distance; an end distance of MAX_RANGE means no fall-off.
  static constexpr float MAX_RANGE = 1e9f;
  /// The widest cone angle, 0.999 pi radians.
  static constexpr float MAX_CONE_ANGLE = 3.1384511f;

  /// An omni light of colour (1, 1, 1) without fall-off, inner cone 0 and outer cone MAX_CONE_ANGLE.
  Light();
  /// Copies the node part (children cloned) and every light field.
  Light(const Light& other);

  /// A new light copied from this one.
  Node* clone() const override;

  /// Sets the colour, red, green, blue.
  void setColor(const math::float3& color) { m_color = color; }
  /// The colour.
  const math::float3& color() const { return m_color; }
  /// Distance at which the fall-off begins; values above MAX_RANGE are stored as MAX_RANGE.
  void setFarAttenStart(float distance);
  /// Distance at which the light has faded out; values above MAX_RANGE are stored as MAX_RANGE, which means
  /// no fall-off at all.
  void setFarAttenEnd(float distance);
  /// Distance at which the fall-off begins.
  float farAttenStart() const { return m_farAttenStart; }
  /// Distance at which the light has faded out.
  float farAttenEnd() const { return m_farAttenEnd; }
  /// Angle in radians from the axis within which a spot light shines fully; stores its cosine as well.
  void setInnerCone(float angle);
  /// Angle in radians from the axis beyond which a spot light is dark; stores its cosine as well.
  void setOuterCone(float angle);
  /// The inner cone angle in radians.
  float innerCone() const { return m_innerCone; }
  /// The outer cone angle in radians.
  float outerCone() const { return m_outerCone; }
  /// The cosine of the inner cone angle.
  float innerConeCos() const { return m_innerConeCos; }
  /// The cosine of the outer cone angle.
  float outerConeCos() const { return m_outerConeCos; }
  /// Replaces the type bits of the flags (the value's two low bits).
  void setType(Type type);
  /// The type from the flags.
  Type type() const { return Type((flags() & NODE_LIGHTTYPE) >> 2); }

  /// The fall-off factor, 0 to 1, at the given distance from the light.
  float applyDistanceAtten(float distance) const;
  /// The cone factor, 0 to 1, of a spot light for the cosine of the angle between its axis and the direction
  /// from the light to the lit point; 1 for the other types.
  float applyShapeAtten(float cosine) const;
  /// Writes the light's colour at the world point with the given unit normal, after facing, distance and
  /// cone: black for a disabled light, a point out of range or a surface facing away.
  void illuminate(const math::float3& point, const math::float3& normal, math::float3* out) const;

 private:
  math::float3 m_color;
  float m_farAttenStart;
  float m_farAttenEnd;
  float m_innerCone;
  float m_outerCone;
  float m_innerConeCos;
  float m_outerConeCos;
};

}  // namespace hgr
