// Reference formulas for the animation tests, written independently of the engine's own: Catmull-Rom in its
// matrix form, slerp from axis and angle, and Bezier curves in Bernstein form, all in double precision.
#pragma once

#include <gtest/gtest.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/TransformAnimation.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/quaternion.h>

#include <cmath>
#include <string>
#include <vector>

namespace animtest {

inline std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

/// Uniform Catmull-Rom between p1 (t = 0) and p2 (t = 1), matrix form.
inline double catmullRom(double p0, double p1, double p2, double p3, double t) {
  return 0.5 *
         (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

/// Cubic Bezier in Bernstein form.
inline double bezier(double t, const double* p) {
  const double s = 1 - t;
  return s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3];
}

/// The unit quaternion of a right-handed turn by angle radians about the unit axis (x, y, z).
inline math::quaternion turn(double x, double y, double z, double angle) {
  const double s = std::sin(angle / 2);
  return math::quaternion(float(x * s), float(y * s), float(z * s), float(std::cos(angle / 2)));
}

/// A "V3_32" sequence holding the given keys unpacked.
inline lang::Ptr<hgr::KeyframeSequence> sequence3(const std::vector<math::float3>& keys) {
  lang::Ptr<hgr::KeyframeSequence> seq = new hgr::KeyframeSequence(int(keys.size()), gr::VertexFormat::V3_32);
  for (int i = 0; i < int(keys.size()); ++i) seq->setKeyframe(i, math::float4(keys[i], 0.f));
  return seq;
}

/// A "V4_32" sequence of quaternion keys.
inline lang::Ptr<hgr::KeyframeSequence> sequence4(const std::vector<math::quaternion>& keys) {
  lang::Ptr<hgr::KeyframeSequence> seq = new hgr::KeyframeSequence(int(keys.size()), gr::VertexFormat::V4_32);
  for (int i = 0; i < int(keys.size()); ++i)
    seq->setKeyframe(i, math::float4(keys[i].x, keys[i].y, keys[i].z, keys[i].w));
  return seq;
}

inline void expectNear(const math::float3& got, const math::float3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

inline void expectNear(const math::float4& got, const math::float4& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
  EXPECT_NEAR(got.w, want.w, tolerance);
}

/// Equal rotations: q and -q count as the same.
inline void expectSameRotation(const math::quaternion& got, const math::quaternion& want, float tolerance = 1e-5f) {
  const float sign = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w < 0.f ? -1.f : 1.f;
  EXPECT_NEAR(got.x * sign, want.x, tolerance);
  EXPECT_NEAR(got.y * sign, want.y, tolerance);
  EXPECT_NEAR(got.z * sign, want.z, tolerance);
  EXPECT_NEAR(got.w * sign, want.w, tolerance);
}

}  // namespace animtest
