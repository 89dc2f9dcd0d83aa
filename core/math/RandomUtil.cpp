/*
 * Draws random scalars and random points on lines, boxes, rectangles, triangles, rings, cylinders
 * and spheres, all built on random(), which maps std::rand() onto [0, 1]. The 2D and 3D overloads
 * use the same formulas. Every disk and cylinder routine goes through the pointer form of
 * getPointOnDisk, and the oriented forms place its (x, y) in a basis that
 * float3x3::generateOrthonormalBasisFromZ builds from the normalised normal or axis. Each call
 * takes its numbers from the shared rand() sequence, so changing how many are drawn, or their
 * order, changes every later sample for the same seed.
 */
#include <math/RandomUtil.h>
#include <math/float3x3.h>

#include <cstdlib>

namespace math {

namespace {
// 2*pi in single precision.
const float TWO_PI = 6.2831855f;
}  // namespace

// The product is formed in double, where rand() times the power of two is exact, and is rounded to
// float only once; rand() = 2^30 gives exactly 0.5.
float RandomUtil::random() { return static_cast<float>(static_cast<double>(std::rand()) * 4.656612873077393e-10); }

// getRandom(2, 6) with u = 0.25 gives 2 + 4*0.25 = 3.
float RandomUtil::getRandom(float a, float b) { return a + (b - a) * random(); }

float3 RandomUtil::getPointOnLine(const float3& a, const float3& b) { return a + (b - a) * random(); }

float2 RandomUtil::getPointOnLine(const float2& a, const float2& b) { return a + (b - a) * random(); }

// The three draws are made in statement order x, y, z, so a seeded run gives the same point each
// time.
float3 RandomUtil::getPointInBox(const float3& a, const float3& b) {
  const float x = a.x + (b.x - a.x) * random();
  const float y = a.y + (b.y - a.y) * random();
  const float z = a.z + (b.z - a.z) * random();
  return float3(x, y, z);
}

float2 RandomUtil::getPointInBox(const float2& a, const float2& b) {
  const float x = a.x + (b.x - a.x) * random();
  const float y = a.y + (b.y - a.y) * random();
  return float2(x, y);
}

// The edges need not be perpendicular, so any parallelogram is covered uniformly.
float3 RandomUtil::getPointOnRectangle(const float3& corner, const float3& edge1, const float3& edge2) {
  const float u = random();
  const float v = random();
  return corner + edge1 * u + edge2 * v;
}

float2 RandomUtil::getPointOnRectangle(const float2& corner, const float2& edge1, const float2& edge2) {
  const float u = random();
  const float v = random();
  return corner + edge1 * u + edge2 * v;
}

float3 RandomUtil::getPointOnTriangle(const float3& a, const float3& e1, const float3& e2) {
  float u = random();
  float v = random();
  // (u, v) is uniform on the unit square, and the half with u + v >= 1 is mirrored onto the other
  // half, which keeps the point inside the triangle; u = 0.75, v = 0.5 becomes (0.25, 0.5), with
  // the sum 0.75.
  if (u + v >= 1.f) {
    u = 1.f - u;
    v = 1.f - v;
  }
  return a + e1 * u + e2 * v;
}

float2 RandomUtil::getPointOnTriangle(const float2& a, const float2& e1, const float2& e2) {
  float u = random();
  float v = random();
  if (u + v >= 1.f) {
    u = 1.f - u;
    v = 1.f - v;
  }
  return a + e1 * u + e2 * v;
}

void RandomUtil::getPointOnDisk(float r1, float r2, float* x, float* y) {
  const float u = random();
  const float v = random();
  // Squaring u pulls radii towards r2: with r1 = 10, r2 = 0 and u = 0.5 the radius is 2.5, not 5.
  const float radius = r2 + (r1 - r2) * u * u;
  const float angle = v * TWO_PI;
  *x = std::cos(angle) * radius;
  *y = std::sin(angle) * radius;
}

float3 RandomUtil::getPointOnDisk(float r1, float r2) {
  float x, y;
  getPointOnDisk(r1, r2, &x, &y);
  return float3(x, y, 0.f);
}

float2 RandomUtil::getPointOnDisk(const float2& centre, float r1, float r2) {
  float x, y;
  getPointOnDisk(r1, r2, &x, &y);
  return centre + float2(x, y);
}

// The normal is normalised because the basis keeps z exactly as passed; a zero normal becomes a
// zero z, which leaves columns 0 and 1 non-finite.
float3 RandomUtil::getPointOnDisk(const float3& centre, const float3& normal, float r1, float r2) {
  float3x3 basis;
  basis.generateOrthonormalBasisFromZ(normalize0(normal));
  float x, y;
  getPointOnDisk(r1, r2, &x, &y);
  return centre + basis.getColumn(0) * x + basis.getColumn(1) * y;
}

float3 RandomUtil::getPointInCylinder(float h, float r1, float r2) {
  float x, y;
  getPointOnDisk(r1, r2, &x, &y);
  const float w = random();
  return float3(x, y, w * h);
}

// The unnormalised axis is used for the w step, so w = 1 reaches b; only the basis needs the unit
// direction.
float3 RandomUtil::getPointInCylinder(const float3& a, const float3& b, float r1, float r2) {
  const float3 axis = b - a;
  float3x3 basis;
  basis.generateOrthonormalBasisFromZ(normalize0(axis));
  float x, y;
  getPointOnDisk(r1, r2, &x, &y);
  const float w = random();
  return a + axis * w + basis.getColumn(0) * x + basis.getColumn(1) * y;
}

float3 RandomUtil::getPointInSphere(float r1, float r2) {
  const float u = random();
  const float v = random();
  const float w = random();
  // A z that is uniform in [-1, 1], paired with the ring radius sqrt(1 - z^2), gives directions
  // spread evenly over the sphere. The cube on w crowds radii towards r2: w = 0.5 gives r2 + (r1 -
  // r2)/8.
  const float z = 2.f * (u - .5f);
  const float angle = v * TWO_PI;
  const float s = std::sqrt(1.f - z * z);
  const float radius = r2 + (r1 - r2) * w * w * w;
  return float3(s * std::cos(angle) * radius, s * std::sin(angle) * radius, z * radius);
}

}  // namespace math
