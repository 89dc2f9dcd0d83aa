#pragma once

// A typed random-sampling domain: a constant, a range or a shape in 3D or 2D with up to nine float
// parameters, from which particle effects draw start positions, velocities and other values. Each type has a
// name so that data files can name it; the scene graph's particle files store a domain as its name and the
// first getParameterCount(type) parameters in the order of the table below, so the layout is a file format.
//
//   type          parameters
//   NONE          -
//   CONSTANT      value
//   RANGE         a, b
//   POINT         x, y, z
//   SPHERE        centre (3), r1, r2
//   LINE          start (3), end (3)
//   BOX           corner (3), opposite corner (3)
//   CYLINDER      axis start (3), axis end (3), r1, r2
//   DISK          centre (3), normal (3), r1, r2
//   RECTANGLE     corner (3), edge 1 (3), edge 2 (3)
//   TRIANGLE      corner a (3), b - a (3), c - a (3)
//   POINT_2D      x, y
//   CIRCLE_2D     centre (2), r1, r2
//   LINE_2D       start (2), end (2)
//   BOX_2D        corner (2), opposite corner (2)
//   RECTANGLE_2D  corner (2), edge 1 (2), edge 2 (2)
//   TRIANGLE_2D   corner a (2), b - a (2), c - a (2)

#include <math/float2.h>
#include <math/float3.h>

namespace math {

class Domain {
 public:
  /// The kinds of domain, in the order of their values (the values are stored in files).
  enum DomainType : int {
    NONE,
    CONSTANT,
    RANGE,
    POINT,
    SPHERE,
    LINE,
    BOX,
    CYLINDER,
    DISK,
    RECTANGLE,
    TRIANGLE,
    POINT_2D,
    CIRCLE_2D,
    LINE_2D,
    BOX_2D,
    RECTANGLE_2D,
    TRIANGLE_2D,
    /// The number of types; also what toDomainType answers for an unknown name. It is no type.
    DOMAIN_TYPE_COUNT
  };

  /// The number of parameters.
  static const int MAX_PARAMETERS = 9;

  /// Type NONE, every parameter 0.
  Domain() = default;

  /// Sets the type only; the parameters keep their values.
  void setType(DomainType type) { m_type = type; }
  /// The type.
  DomainType type() const { return m_type; }
  /// Writes parameter i (0..8); an index outside 0..8 is ignored.
  void setParameter(int i, float v);
  /// Parameter i (0..8); 0 for an index outside 0..8.
  float getParameter(int i) const;
  /// The number of parameters the type uses; 0 for a value outside the types.
  static int getParameterCount(DomainType type);

  /// The type's name ("NONE", "CONSTANT", ..., "TRIANGLE_2D"); "INVALID" for a value outside the types.
  const char* toString() const;
  /// The type whose name equals name exactly (case-sensitive); DOMAIN_TYPE_COUNT for any other text or null.
  static DomainType toDomainType(const char* name);

  // Each setter sets the type and the parameters the type uses; the other parameters keep their values.

  /// CONSTANT v.
  void setConstant(float v);
  /// RANGE from a to b (b may be below a).
  void setRange(float a, float b);
  /// POINT p.
  void setPoint(const float3& p);
  /// SPHERE around centre between the radii r1 and r2.
  void setSphere(const float3& centre, float r1, float r2);
  /// LINE from a to b.
  void setLine(const float3& a, const float3& b);
  /// BOX between the corners a and b.
  void setBox(const float3& a, const float3& b);
  /// CYLINDER around the axis from a to b between the radii r1 and r2.
  void setCylinder(const float3& a, const float3& b, float r1, float r2);
  /// DISK around centre, perpendicular to normal, between the radii r1 and r2.
  void setDisk(const float3& centre, const float3& normal, float r1, float r2);
  /// RECTANGLE with a corner and two edge vectors, stored as passed.
  void setRectangle(const float3& corner, const float3& edge1, const float3& edge2);
  /// TRIANGLE with the corners a, b, c; stores a, b - a, c - a.
  void setTriangle(const float3& a, const float3& b, const float3& c);
  /// POINT_2D p.
  void setPoint2D(const float2& p);
  /// CIRCLE_2D around centre between the radii r1 and r2.
  void setCircle2D(const float2& centre, float r1, float r2);
  /// LINE_2D from a to b.
  void setLine2D(const float2& a, const float2& b);
  /// BOX_2D between the corners a and b.
  void setBox2D(const float2& a, const float2& b);
  /// RECTANGLE_2D with a corner and two edge vectors, stored as passed.
  void setRectangle2D(const float2& corner, const float2& edge1, const float2& edge2);
  /// TRIANGLE_2D with the corners a, b, c; stores a, b - a, c - a.
  void setTriangle2D(const float2& a, const float2& b, const float2& c);

  /// A random sample (RandomUtil, C library rand()): a constant or range in x, a 2D sample with z = 0, a
  /// 3D sample as it is; NONE (and a value outside the types) gives the zero vector without drawing.
  float3 getRandomFloat3() const;
  /// x and y of getRandomFloat3 (drawing the same random numbers), or the 2D sample of a 2D type.
  float2 getRandomFloat2() const;
  /// The x component of getRandomFloat2.
  float getRandomFloat() const;

 private:
  float m_params[MAX_PARAMETERS] = {};
  DomainType m_type = NONE;

  float3 param3(int i) const { return float3(m_params[i], m_params[i + 1], m_params[i + 2]); }
  float2 param2(int i) const { return float2(m_params[i], m_params[i + 1]); }
  void setParam3(int i, const float3& v);
  void setParam2(int i, const float2& v);
};

}  // namespace math
