#pragma once

// Geometry queries for picking and collision: a ray or a line segment against a plane, a triangle, a sphere,
// a capped cylinder and an oriented box, a point in an oriented box, and two oriented boxes.
//
// A ray is an origin o and a direction d (any length): its points are o + t*d for t >= 0, and every t reported
// is in units of d. A line is the segment p0 + t*delta for 0 <= t < 1: each line query runs the ray query with
// o = p0 and d = delta and then requires t < 1. An oriented box is a transform M from the box's own frame to
// the world (its 3 by 3 part a rotation whose columns are the box axes, its translation the box centre) with
// either half extents h (the box spans -h..h in its own frame) or a minimum and maximum corner.
// Degenerate input (a ray parallel to a plane, a zero direction) answers no hit; nothing throws.

#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace math {

class IntersectionUtil {
 public:
  /// Ray against the front of a plane (the side its normal points to): no hit from behind or on the plane, nor
  /// for a ray that does not approach it. *t (required) is written on a hit.
  static bool findRayPlaneIntersection(const float3& o, const float3& d, const float4& plane, float* t);
  /// Segment against the front of a plane; *t written on a hit when t is not null.
  static bool findLinePlaneIntersection(const float3& p0, const float3& delta, const float4& plane, float* t);

  /// Two-sided ray against the triangle a, b, c, edges and corners included. *t (required) written on a hit.
  static bool findRayTriangleIntersection(const float3& o, const float3& d, const float3& a, const float3& b,
                                          const float3& c, float* t);
  /// Two-sided segment against the triangle a, b, c; *t written on a hit when t is not null.
  static bool findLineTriangleIntersection(const float3& p0, const float3& delta, const float3& a, const float3& b,
                                           const float3& c, float* t);

  /// Ray against a sphere: the first entry point; an origin inside or on the sphere hits at t = 0.
  /// *t written on a hit when t is not null.
  static bool findRaySphereIntersection(const float3& o, const float3& d, const float3& centre, float radius, float* t);
  /// Segment against a sphere; *t written on a hit when t is not null.
  static bool findLineSphereIntersection(const float3& p0, const float3& delta, const float3& centre, float radius,
                                         float* t);

  /// Ray against the capped cylinder around centre with unit axis, radius and halfHeight (along the axis):
  /// the nearest hit at t >= 0 (an origin inside hits at t = 0) and the outward surface normal there (for an
  /// inside origin, that of the nearer surface). *t receives the hit, or 3.40282347e+38 on a miss; both
  /// pointers may be null.
  static bool findRayCylinderIntersection(const float3& o, const float3& d, const float3& centre, const float3& axis,
                                          float radius, float halfHeight, float* t, float3* normal);
  /// Segment against the capped cylinder; *t written on a hit when t is not null. The normal is written
  /// whenever the ray query finds a hit, also one beyond the segment's end.
  static bool findLineCylinderIntersection(const float3& p0, const float3& delta, const float3& centre,
                                           const float3& axis, float radius, float halfHeight, float* t,
                                           float3* normal);

  /// p inside or on the box with half extents h placed by m.
  static bool testPointBox(const float3& p, const float4x4& m, const float3& h);
  /// p inside or on the box spanning min..max in its own frame, placed by m.
  static bool testPointBox(const float3& p, const float4x4& m, const float3& min, const float3& max);

  /// Segment against the box with half extents h placed by m: a start inside or on the box hits at t = 0
  /// with the zero normal; otherwise the first face hit with its outward normal. *t receives the hit's t
  /// (1 when nothing is hit); the normal is written on a hit. Both pointers may be null.
  static bool findLineBoxIntersection(const float3& p0, const float3& delta, const float4x4& m, const float3& h,
                                      float* t, float3* normal);
  /// The same for the box spanning min..max in its own frame.
  static bool findLineBoxIntersection(const float3& p0, const float3& delta, const float4x4& m, const float3& min,
                                      const float3& max, float* t, float3* normal);
  /// Whether the segment touches the box with half extents h placed by m (separating axes).
  static bool testLineBox(const float3& p0, const float3& delta, const float4x4& m, const float3& h);

  /// Whether box A (half extents hA; its frame is the reference) and box B (half extents hB, placed by m in
  /// A's frame) overlap. Boxes that only touch overlap.
  static bool testBoxBox(const float3& hA, const float4x4& m, const float3& hB);
};

}  // namespace math
