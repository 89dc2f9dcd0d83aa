/*
 * Stores a sampling region as a type tag and a flat array of float parameters, and draws random
 * samples from it through RandomUtil. Each setter fixes the type and writes that type's parameters
 * at fixed offsets: 3D vectors as three floats and 2D vectors as two. PARAMETER_COUNTS matches
 * those layouts. getRandomFloat3 is the single sampler: getRandomFloat2 takes the x and y of its
 * result, except in the scalar and point cases, and getRandomFloat takes x of that. Out-of-range
 * types map to "INVALID", 0 or a zero vector.
 */
#include <math/Domain.h>
#include <math/RandomUtil.h>

#include <cstring>

namespace math {

namespace {

const char* const NAMES[Domain::DOMAIN_TYPE_COUNT] = {
    "NONE",      "CONSTANT", "RANGE",    "POINT",     "SPHERE",  "LINE",   "BOX",          "CYLINDER",   "DISK",
    "RECTANGLE", "TRIANGLE", "POINT_2D", "CIRCLE_2D", "LINE_2D", "BOX_2D", "RECTANGLE_2D", "TRIANGLE_2D"};

// The floats each type's setter writes: SPHERE has 5, a centre of three plus two radii; RECTANGLE
// has 9, a corner and two edges of three floats each.
const int PARAMETER_COUNTS[Domain::DOMAIN_TYPE_COUNT] = {0, 1, 2, 3, 5, 6, 6, 8, 8, 9, 9, 2, 4, 4, 4, 6, 6};

bool isType(int type) { return type >= 0 && type < Domain::DOMAIN_TYPE_COUNT; }

}  // namespace

void Domain::setParameter(int i, float v) {
  // Writes to an index out of range are dropped, and getParameter returns 0 for such an index.
  if (i >= 0 && i < MAX_PARAMETERS) m_params[i] = v;
}

float Domain::getParameter(int i) const { return i >= 0 && i < MAX_PARAMETERS ? m_params[i] : 0.f; }

int Domain::getParameterCount(DomainType type) { return isType(type) ? PARAMETER_COUNTS[type] : 0; }

const char* Domain::toString() const { return isType(m_type) ? NAMES[m_type] : "INVALID"; }

// Matches NAMES exactly, case included; an unknown or null name returns DOMAIN_TYPE_COUNT, which
// isType treats as no type.
Domain::DomainType Domain::toDomainType(const char* name) {
  if (name != nullptr)
    for (int i = 0; i < DOMAIN_TYPE_COUNT; ++i)
      if (std::strcmp(name, NAMES[i]) == 0) return static_cast<DomainType>(i);
  return DOMAIN_TYPE_COUNT;
}

// Indices i to i + 2 must lie within the parameter array; the setters only pass offsets whose last
// index is below their type's count.
void Domain::setParam3(int i, const float3& v) {
  m_params[i] = v.x;
  m_params[i + 1] = v.y;
  m_params[i + 2] = v.z;
}

void Domain::setParam2(int i, const float2& v) {
  m_params[i] = v.x;
  m_params[i + 1] = v.y;
}

// Setters change only their own type's parameters; entries past that count keep whatever an
// earlier type left there.
void Domain::setConstant(float v) {
  m_type = CONSTANT;
  m_params[0] = v;
}

void Domain::setRange(float a, float b) {
  m_type = RANGE;
  m_params[0] = a;
  m_params[1] = b;
}

void Domain::setPoint(const float3& p) {
  m_type = POINT;
  setParam3(0, p);
}

void Domain::setSphere(const float3& centre, float r1, float r2) {
  m_type = SPHERE;
  setParam3(0, centre);
  m_params[3] = r1;
  m_params[4] = r2;
}

void Domain::setLine(const float3& a, const float3& b) {
  m_type = LINE;
  setParam3(0, a);
  setParam3(3, b);
}

void Domain::setBox(const float3& a, const float3& b) {
  m_type = BOX;
  setParam3(0, a);
  setParam3(3, b);
}

void Domain::setCylinder(const float3& a, const float3& b, float r1, float r2) {
  m_type = CYLINDER;
  setParam3(0, a);
  setParam3(3, b);
  m_params[6] = r1;
  m_params[7] = r2;
}

void Domain::setDisk(const float3& centre, const float3& normal, float r1, float r2) {
  m_type = DISK;
  setParam3(0, centre);
  setParam3(3, normal);
  m_params[6] = r1;
  m_params[7] = r2;
}

void Domain::setRectangle(const float3& corner, const float3& edge1, const float3& edge2) {
  m_type = RECTANGLE;
  setParam3(0, corner);
  setParam3(3, edge1);
  setParam3(6, edge2);
}

// Keeps the first vertex and the two edges from it: a = (1,0,0), b = (3,0,0), c = (1,2,0) store
// 1,0,0 then 2,0,0 then 0,2,0.
void Domain::setTriangle(const float3& a, const float3& b, const float3& c) {
  m_type = TRIANGLE;
  setParam3(0, a);
  setParam3(3, b - a);
  setParam3(6, c - a);
}

void Domain::setPoint2D(const float2& p) {
  m_type = POINT_2D;
  setParam2(0, p);
}

void Domain::setCircle2D(const float2& centre, float r1, float r2) {
  m_type = CIRCLE_2D;
  setParam2(0, centre);
  m_params[2] = r1;
  m_params[3] = r2;
}

void Domain::setLine2D(const float2& a, const float2& b) {
  m_type = LINE_2D;
  setParam2(0, a);
  setParam2(2, b);
}

void Domain::setBox2D(const float2& a, const float2& b) {
  m_type = BOX_2D;
  setParam2(0, a);
  setParam2(2, b);
}

void Domain::setRectangle2D(const float2& corner, const float2& edge1, const float2& edge2) {
  m_type = RECTANGLE_2D;
  setParam2(0, corner);
  setParam2(2, edge1);
  setParam2(4, edge2);
}

void Domain::setTriangle2D(const float2& a, const float2& b, const float2& c) {
  m_type = TRIANGLE_2D;
  setParam2(0, a);
  setParam2(2, b - a);
  setParam2(4, c - a);
}

float3 Domain::getRandomFloat3() const {
  const float* p = m_params;
  switch (m_type) {
    case CONSTANT:
      // Scalar types put their value in x and zero in y and z.
      return float3(p[0], 0.f, 0.f);
    case RANGE:
      return float3(RandomUtil::getRandom(p[0], p[1]), 0.f, 0.f);
    case POINT:
      return param3(0);
    case SPHERE:
      // The offset drawn from the two radii is added to the centre stored at offsets 0 to 2.
      return param3(0) + RandomUtil::getPointInSphere(p[3], p[4]);
    case LINE:
      return RandomUtil::getPointOnLine(param3(0), param3(3));
    case BOX:
      return RandomUtil::getPointInBox(param3(0), param3(3));
    case CYLINDER:
      return RandomUtil::getPointInCylinder(param3(0), param3(3), p[6], p[7]);
    case DISK:
      return RandomUtil::getPointOnDisk(param3(0), param3(3), p[6], p[7]);
    case RECTANGLE:
      return RandomUtil::getPointOnRectangle(param3(0), param3(3), param3(6));
    case TRIANGLE:
      return RandomUtil::getPointOnTriangle(param3(0), param3(3), param3(6));
    case POINT_2D:
      return float3(p[0], p[1], 0.f);
    case CIRCLE_2D:
      // 2D samples come back with z = 0.
      return float3(RandomUtil::getPointOnDisk(param2(0), p[2], p[3]), 0.f);
    case LINE_2D:
      return float3(RandomUtil::getPointOnLine(param2(0), param2(2)), 0.f);
    case BOX_2D:
      return float3(RandomUtil::getPointInBox(param2(0), param2(2)), 0.f);
    case RECTANGLE_2D:
      return float3(RandomUtil::getPointOnRectangle(param2(0), param2(2), param2(4)), 0.f);
    case TRIANGLE_2D:
      return float3(RandomUtil::getPointOnTriangle(param2(0), param2(2), param2(4)), 0.f);
    default:  // NONE and values outside the types
      return float3();
  }
}

float2 Domain::getRandomFloat2() const {
  switch (m_type) {
    case CONSTANT:
      return float2(m_params[0], 0.f);
    case RANGE:
      return float2(RandomUtil::getRandom(m_params[0], m_params[1]), 0.f);
    case POINT:
    // A point's x and y are returned directly, without drawing from getRandomFloat3.
    case POINT_2D:
      return param2(0);
    default: {
      // The 2D types' samples have z = 0, the 3D types' lose z; both draw what getRandomFloat3 draws.
      const float3 v = getRandomFloat3();
      return float2(v.x, v.y);
    }
  }
}

// For CONSTANT and RANGE this is the scalar itself; for the other types it is the x of a sample.
float Domain::getRandomFloat() const { return getRandomFloat2().x; }

}  // namespace math
