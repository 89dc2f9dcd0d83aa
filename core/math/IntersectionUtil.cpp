/*
 * Implements the IntersectionUtil queries. Each segment query calls its ray query with the segment
 * start as origin and delta as direction, then rejects t >= 1, so a segment's t is in the same
 * units as the ray's. The triangle test uses edge vectors and cross products to get barycentric
 * weights. The line-box query reuses that test on two triangles per face of the eight world-space
 * corners. The cylinder query solves in a frame built from the axis, while the box queries read
 * the box axes as the columns of the matrix's 3 by 3 part.
 */
#include <math/IntersectionUtil.h>
#include <math/float3x3.h>

#include <cfloat>

namespace math {

namespace {

// Column i of m's 3 by 3 part, i.e. the box's i-th axis in world space.
float3 axisOf(const float4x4& m, int i) { return float3(m.m[0][i], m.m[1][i], m.m[2][i]); }

}  // namespace

bool IntersectionUtil::findRayPlaneIntersection(const float3& o, const float3& d, const float4& plane, float* t) {
  const float3& n = plane.xyz();
  // g is the plane equation at the origin: its signed distance times the normal's length. For n =
  // (0,0,1), w = 0 and o = (0,0,2), g = 2.
  const float g = dot(n, o) + plane.w;
  if (g <= 0.f) return false;
  const float k = dot(n, d);
  // The ray must move against the normal; a parallel, receding or near-zero approach is rejected.
  // With d = (0,0,-1) in the example, k = -1 and t = 2.
  if (k > -FLT_MIN) return false;
  *t = -g / k;
  return true;
}

bool IntersectionUtil::findLinePlaneIntersection(const float3& p0, const float3& delta, const float4& plane, float* t) {
  float s;
  // Written as !(s < 1) so that a NaN s is rejected as well.
  if (!findRayPlaneIntersection(p0, delta, plane, &s) || !(s < 1.f)) return false;
  if (t) *t = s;
  return true;
}

bool IntersectionUtil::findRayTriangleIntersection(const float3& o, const float3& d, const float3& a, const float3& b,
                                                   const float3& c, float* t) {
  const float3 e1 = b - a;
  const float3 e2 = c - a;
  const float3 p = cross(d, e2);
  const float det = dot(e1, p);
  // Only the magnitude of det is checked, so both sides of the triangle hit; a det near zero means
  // d lies in the triangle's plane.
  if (std::fabs(det) <= FLT_MIN) return false;
  const float r = 1.f / det;
  const float3 s = o - a;
  // u is the barycentric weight of b. For a = 0, b = (1,0,0), c = (0,1,0), o = (.25,.25,1), d =
  // (0,0,-1): det = 1 and u = .25.
  const float u = r * dot(s, p);
  if (u < 0.f || u > 1.f) return false;
  const float3 q = cross(s, e1);
  // v is the weight of c (.25 in the example); u + v > 1 is past the edge bc.
  const float v = r * dot(d, q);
  if (v < 0.f || u + v > 1.f) return false;
  // The distance along d; the example gives t = 1.
  const float hit = r * dot(e2, q);
  if (hit < 0.f) return false;
  *t = hit;
  return true;
}

bool IntersectionUtil::findLineTriangleIntersection(const float3& p0, const float3& delta, const float3& a,
                                                    const float3& b, const float3& c, float* t) {
  float s;
  if (!findRayTriangleIntersection(p0, delta, a, b, c, &s) || !(s < 1.f)) return false;
  if (t) *t = s;
  return true;
}

bool IntersectionUtil::findRaySphereIntersection(const float3& o, const float3& d, const float3& centre, float radius,
                                                 float* t) {
  const float3 m = o - centre;
  const float cc = dot(m, m);
  const float rr = radius * radius;
  // An origin inside or on the sphere answers t = 0 before any direction check.
  if (rr >= cc) {
    if (t) *t = 0.f;
    return true;
  }
  // A zero direction from outside cannot reach the sphere.
  const float a = dot(d, d);
  if (a < FLT_MIN) return false;
  const float b = 2.f * dot(m, d);
  // The discriminant of a*t^2 + b*t + (cc - rr) = 0. For centre 0, r = 1, o = (0,0,3), d =
  // (0,0,-1): a = 1, b = -6, disc = 4.
  const float disc = b * b - 4.f * a * (cc - rr);
  if (disc < 0.f) return false;
  // The smaller root is the entry point (2 in the example). The origin is outside, so both roots
  // share a sign, and a negative one means the sphere is behind.
  const float hit = (-b - std::sqrt(disc)) * (.5f / a);
  if (hit < 0.f) return false;
  if (t) *t = hit;
  return true;
}

bool IntersectionUtil::findLineSphereIntersection(const float3& p0, const float3& delta, const float3& centre,
                                                  float radius, float* t) {
  float s;
  if (!findRaySphereIntersection(p0, delta, centre, radius, &s) || !(s < 1.f)) return false;
  if (t) *t = s;
  return true;
}

bool IntersectionUtil::findRayCylinderIntersection(const float3& o, const float3& d, const float3& centre,
                                                   const float3& axis, float radius, float halfHeight, float* t,
                                                   float3* normal) {
  enum Kind { INSIDE, CAP, SIDE };
  struct Candidate {
    float t;
    Kind kind;
  };

  // Work in the cylinder's frame: its axis is z and its centre the origin.
  float3x3 basis;
  basis.generateOrthonormalBasisFromZ(axis);
  const float4x4 frame(basis, centre);
  // The frame maps cylinder space to the world; its inverse brings the origin in, and the
  // direction is rotated only.
  const float4x4 toFrame = frame.inverse();
  const float3 p = toFrame.transform(o);
  const float3 dir = toFrame.rotate(d);

  const float rr = radius * radius;
  const float pp = p.x * p.x + p.y * p.y;
  Candidate found[2];
  int count = 0;

  // An origin inside the cylinder, caps included, hits at t = 0.
  if (pp <= rr && std::fabs(p.z) <= halfHeight) {
    found[count++] = {0.f, INSIDE};
  } else {
    const float len = length(dir);
    if (len < 1e-10f) {
      if (t) *t = FLT_MAX;
      return false;
    }
    const float invLen = 1.f / len;
    // The solves below use the unit direction; their results are multiplied by invLen to return to
    // units of d.
    const float nx = dir.x * invLen, ny = dir.y * invLen, nz = dir.z * invLen;
    // Exactly along the axis: both cap planes are candidates when the origin is within the radius.
    // dir.z is unnormalised, so these t are already in units of d, and a negative one is dropped
    // later.
    if (std::fabs(nz) >= 1.f) {
      // Along the axis: only the caps can be met.
      if (pp <= rr) {
        found[count++] = {(halfHeight - p.z) / dir.z, CAP};
        found[count++] = {(-halfHeight - p.z) / dir.z, CAP};
      }
    } else if (std::fabs(nz) <= 1e-10f) {
      // Across the axis: only the side can be met.
      if (std::fabs(p.z) <= halfHeight) {
        const float a = nx * nx + ny * ny;
        const float b = 2.f * (nx * p.x + ny * p.y);
        const float disc = b * b - 4.f * a * (pp - rr);
        // A tangent graze (discriminant at or near zero) counts as no hit.
        if (disc > FLT_MIN) {
          const float root = std::sqrt(disc);
          found[count++] = {(-b + root) / (2.f * a) * invLen, SIDE};
          found[count++] = {(-b - root) / (2.f * a) * invLen, SIDE};
        }
      }
    } else {
      const float invNz = 1.f / nz;
      const float sTop = (halfHeight - p.z) * invNz;
      const float sBottom = (-halfHeight - p.z) * invNz;
      const float xt = p.x + sTop * nx, yt = p.y + sTop * ny;
      // Each cap plane crossing is kept only when it lies within the radius.
      if (xt * xt + yt * yt <= rr) found[count++] = {sTop * invLen, CAP};
      const float xb = p.x + sBottom * nx, yb = p.y + sBottom * ny;
      if (xb * xb + yb * yb <= rr) found[count++] = {sBottom * invLen, CAP};
      // With two cap hits the side cannot be nearer. Otherwise the side roots (half-b quadratic
      // form) count only between the two cap plane crossings.
      if (count < 2) {
        const float a = nx * nx + ny * ny;
        const float halfB = nx * p.x + ny * p.y;
        const float disc4 = halfB * halfB - a * (pp - rr);
        if (disc4 > FLT_MIN) {
          const float root = std::sqrt(disc4);
          const float lo = std::fmin(sTop, sBottom), hi = std::fmax(sTop, sBottom);
          const float roots[2] = {(-halfB - root) / a, (-halfB + root) / a};
          for (int i = 0; i < 2 && count < 2; ++i)
            if (roots[i] >= lo && roots[i] <= hi) found[count++] = {roots[i] * invLen, SIDE};
        }
      }
    }
  }

  // The nearest candidate with t >= 0; all negative means the cylinder is behind.
  int chosen = -1;
  for (int i = 0; i < count; ++i)
    if (found[i].t >= 0.f && (chosen < 0 || found[i].t < found[chosen].t)) chosen = i;
  if (chosen < 0) {
    if (t) *t = FLT_MAX;
    return false;
  }
  const float hitT = found[chosen].t;
  if (t) *t = hitT;

  if (normal) {
    // The hit point in cylinder space.
    const float3 h = p + toFrame.rotate(d * hitT);
    const float w = std::sqrt(h.x * h.x + h.y * h.y);
    bool cap = found[chosen].kind == CAP;
    // From inside (h = p), the normal is that of whichever surface is nearer: the cap plane or the
    // side.
    if (found[chosen].kind == INSIDE) cap = std::fabs(std::fabs(h.z) - halfHeight) < std::fabs(w - radius);
    if (cap)
      *normal = h.z < 0.f ? -axis : axis;
    else if (w < FLT_MIN)
      *normal = axis;
    else
      *normal = basis.rotate(float3(h.x, h.y, 0.f)) * (1.f / w);
  }
  return true;
}

bool IntersectionUtil::findLineCylinderIntersection(const float3& p0, const float3& delta, const float3& centre,
                                                    const float3& axis, float radius, float halfHeight, float* t,
                                                    float3* normal) {
  float s;
  if (!findRayCylinderIntersection(p0, delta, centre, axis, radius, halfHeight, &s, normal) || !(s < 1.f)) return false;
  if (t) *t = s;
  return true;
}

bool IntersectionUtil::testPointBox(const float3& p, const float4x4& m, const float3& h) {
  const float3 v = p - m.translation();
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(dot(v, axisOf(m, i))) <= h[i])) return false;
  return true;
}

bool IntersectionUtil::testPointBox(const float3& p, const float4x4& m, const float3& min, const float3& max) {
  const float3 v = p - m.translation();
  for (int i = 0; i < 3; ++i) {
    const float c = dot(v, axisOf(m, i));
    if (!(c >= min[i] && c <= max[i])) return false;
  }
  return true;
}

bool IntersectionUtil::findLineBoxIntersection(const float3& p0, const float3& delta, const float4x4& m,
                                               const float3& h, float* t, float3* normal) {
  return findLineBoxIntersection(p0, delta, m, -h, h, t, normal);
}

bool IntersectionUtil::findLineBoxIntersection(const float3& p0, const float3& delta, const float4x4& m,
                                               const float3& min, const float3& max, float* t, float3* normal) {
  if (testPointBox(p0, m, min, max)) {
    if (t) *t = 0.f;
    if (normal) *normal = float3();
    return true;
  }

  // Corner index bits: 1 = max x, 2 = max y, 4 = max z.
  float3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = m.transform(float3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z));
  struct Face {
    int c[4];
    int axis;
    float sign;
  };
  // The faces in the order they are tested, each with its corners in order round it.
  static const Face FACES[6] = {
      {{0, 1, 3, 2}, 2, -1.f},  // -z
      {{4, 5, 7, 6}, 2, 1.f},   // +z
      {{1, 3, 7, 5}, 0, 1.f},   // +x
      {{0, 2, 6, 4}, 0, -1.f},  // -x
      {{2, 3, 7, 6}, 1, 1.f},   // +y
      {{0, 1, 5, 4}, 1, -1.f},  // -y
  };

  // Starting at 1 keeps only hits inside the segment and leaves *t = 1 on a miss.
  float best = 1.f;
  int bestFace = -1;
  for (int f = 0; f < 6; ++f) {
    const Face& face = FACES[f];
    const float3& c0 = corners[face.c[0]];
    float s;
    // The second triangle is tried only when the first gives no nearer hit; a tie keeps the earlier face.
    if ((findRayTriangleIntersection(p0, delta, c0, corners[face.c[1]], corners[face.c[2]], &s) && s < best) ||
        (findRayTriangleIntersection(p0, delta, c0, corners[face.c[2]], corners[face.c[3]], &s) && s < best)) {
      best = s;
      bestFace = f;
    }
  }
  if (t) *t = best;
  if (bestFace < 0) return false;
  // The world axis of the hit face, signed outward.
  if (normal) *normal = axisOf(m, FACES[bestFace].axis) * FACES[bestFace].sign;
  return true;
}

bool IntersectionUtil::testLineBox(const float3& p0, const float3& delta, const float4x4& m, const float3& h) {
  if (testPointBox(p0, m, h)) return true;
  const float3 dh = delta * .5f;
  // The segment as its midpoint relative to the box centre and its half vector dh.
  const float3 c = p0 + dh - m.translation();
  const float3 a[3] = {axisOf(m, 0), axisOf(m, 1), axisOf(m, 2)};
  float e[3];
  for (int i = 0; i < 3; ++i) {
    // e[i] is the segment's half length projected on axis i; the first three tests use the box's
    // face axes.
    e[i] = std::fabs(dot(dh, a[i]));
    if (std::fabs(dot(c, a[i])) > e[i] + h[i]) return false;
  }
  // The axes dh x ai. The box projects onto dh x ai with the radius sum over j of h_j*|aj.(dh x ai)|, and
  // aj.(dh x ai) = dh.(ai x aj) is +-(dh.ak) for the third index k, so each axis has its own bound.
  const float3 dc = cross(dh, c);
  if (std::fabs(dot(dc, a[0])) > h[1] * e[2] + h[2] * e[1]) return false;
  if (std::fabs(dot(dc, a[1])) > h[0] * e[2] + h[2] * e[0]) return false;
  if (std::fabs(dot(dc, a[2])) > h[0] * e[1] + h[1] * e[0]) return false;
  return true;
}

bool IntersectionUtil::testBoxBox(const float3& hA, const float4x4& m, const float3& hB) {
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // B is given in A's frame, so r[i][j] is component i of B's axis j.
      r[i][j] = m.m[i][j];
      ar[i][j] = std::fabs(r[i][j]);
    }
  const float3 t = m.translation();

  auto separatedA = [&](int i) {
    // On A's axis i, the projected radii are compared with the distance between the centres.
    return hA[i] + hB[0] * ar[i][0] + hB[1] * ar[i][1] + hB[2] * ar[i][2] < std::fabs(t[i]);
  };
  auto separatedB = [&](int j) {
    // On B's axis j, the centre offset is projected onto column j.
    return hB[j] + hA[0] * ar[0][j] + hA[1] * ar[1][j] + hA[2] * ar[2][j] <
           std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]);
  };
  if (separatedA(0) || separatedB(0) || separatedA(1) || separatedA(2) || separatedB(1) || separatedB(2)) return false;

  // The nine axes A_i x B_j, each a cross product of one axis from each box.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float radius = hA[i1] * ar[i2][j] + hA[i2] * ar[i1][j] + hB[j1] * ar[i][j2] + hB[j2] * ar[i][j1];
      // The comparison is strict, so boxes that only touch are not separated.
      if (radius < std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j])) return false;
    }
  }
  return true;
}

}  // namespace math
