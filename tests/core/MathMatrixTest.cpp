// Matrices: products and inverses against values worked out with exact rational arithmetic, the rotation
// conventions, bases, projections and text forms.

#include <gtest/gtest.h>
#include <lang/String.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <type_traits>

#include "MathExpect.h"

using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::float4x4;
using math::quaternion;
using mathtest::near;

namespace {

// Single-precision pi, so quarter and half turns built from it are not exact; that is why rotation
// checks below use near() rather than equality.
const float PI = 3.14159265f;

// A 4 by 4 matrix with determinant -1 and its integer inverse.
const float4x4 A4(2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 1, 0, 2, 1);
// The determinant of A4 is -1, so its inverse is the negated adjugate: every entry is an integer
// and exact in float.
const float4x4 A4_INVERSE(-11, 15, -5, 8, -3, 4, -1, 2, 2, -3, 1, -1, 7, -9, 3, -5);
// A second integer matrix whose products with A4 stay small integers, so the product checks can
// use exact equality.
const float4x4 B4(1, 2, 0, 0, 0, 1, 0, 1, 3, 0, 1, 0, 0, 0, 2, 1);

// Two affine transforms: a quarter turn about z with a translation, and a quarter turn about x.
float3x4 affine(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                float m21, float m22, float m23) {
  // The twelve arguments are read row by row. The first three of each row form the 3 by 3 part,
  // and the fourth of each row forms the translation column.
  return float3x4(float3x3(m00, m01, m02, m10, m11, m12, m20, m21, m22), float3(m03, m13, m23));
}
// C34 sends x to y, y to -x and z to 2z, then adds (5, -2, 1).
const float3x4 C34 = affine(0, -1, 0, 5, 1, 0, 0, -2, 0, 0, 2, 1);
// D34 keeps x, sends y to z and z to -y, then adds (1, 2, 3).
const float3x4 D34 = affine(1, 0, 0, 1, 0, 0, -1, 2, 0, 1, 0, 3);

// Orthogonality alone also admits reflections. Requiring determinant +1 as well leaves only proper
// rotations, within tol on each element.
bool isRotation(const float3x3& m, float tol = 1e-5f) {
  return near(m * m.transpose(), float3x3(1), tol) && std::fabs(m.determinant() - 1) <= tol;
}

}  // namespace

TEST(MathMatrixTest, LayoutIsTheElementsRowByRow) {
  static_assert(sizeof(float3x3) == 9 * sizeof(float) && sizeof(float3x4) == 12 * sizeof(float) &&
                    sizeof(float4x4) == 16 * sizeof(float),
                "matrices hold their elements only");
  static_assert(std::is_standard_layout<float4x4>::value && std::is_trivially_copyable<float4x4>::value,
                "matrices can be handed to OpenGL ES as float arrays");
  // Consecutive values in row order, so the flat walk below reads 0..15 in sequence only if
  // storage is row-major.
  const float4x4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const float* f = &m.m[0][0];
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], float(i));
  float4x4 t(1);
  t.setTranslation(float3(7, 8, 9));
  // Index 3 is row 0, column 3, so the translation sits at flat indices 3, 7 and 11.
  EXPECT_EQ((&t.m[0][0])[3], 7.f) << "the translation is the fourth column";
  EXPECT_EQ((&t.m[0][0])[11], 9.f);
}

TEST(MathMatrixTest, ProductsMatchWorkedValues) {
  const float3x3 a(1, 2, 3, 0, 1, 4, 5, 6, 0), b(1, 0, 2, 0, 3, 0, 1, 1, 1);
  // Row 0 of a against the columns of b: (1,2,3)·(1,0,1) = 4, ·(0,3,1) = 9, ·(2,0,1) = 5.
  EXPECT_EQ(a * b, float3x3(4, 9, 5, 4, 7, 4, 5, 18, 10));
  EXPECT_EQ(b * a, float3x3(11, 14, 3, 0, 3, 12, 6, 9, 7));

  EXPECT_EQ(A4 * B4, float4x4(5, 4, 7, 3, 1, 3, 4, 3, 3, 3, 3, 4, 7, 2, 4, 1));
  EXPECT_EQ(B4 * A4, float4x4(4, 2, 1, 7, 2, 1, 2, 3, 6, 3, 4, 10, 1, 6, 4, 3));

  // The affine product takes both with the row (0, 0, 0, 1); the right operand applies first.
  EXPECT_EQ(C34 * D34, affine(0, 0, 1, 3, 1, 0, 0, -1, 0, 2, 0, 7));
  // In this order, D's 3 by 3 part turns C's translation (5, -2, 1) into (5, -1, -2), and adding
  // D's (1, 2, 3) gives (6, 1, 1).
  EXPECT_EQ(D34 * C34, affine(0, -1, 0, 6, 0, 0, -2, 1, 1, 0, 0, 1));
  // A 4 by 4 times a 3 by 4 treats the latter as having bottom row (0, 0, 0, 1). The next line
  // checks this against the explicit widening.
  EXPECT_EQ(A4 * D34, float4x4(2, 1, 0, 8, 1, 0, -1, 5, 0, 1, -3, 10, 1, 2, 0, 8));
  EXPECT_EQ(A4 * D34, A4 * float4x4(D34));
}

TEST(MathMatrixTest, ProductsApplyTheRightOperandFirst) {
  const float3 v(0.5f, -2, 3);
  const float3x3 a(float3(1, 2, 3), 0.7f), b(float3(-1, 0, 2), 1.9f);
  EXPECT_TRUE(near((a * b) * v, a * (b * v)));
  EXPECT_TRUE(near((C34 * D34).transform(v), C34.transform(D34.transform(v))));
  const float4 w(1, 2, 3, 1);
  EXPECT_TRUE(near((A4 * B4) * w, A4 * (B4 * w), 1e-4f));
  EXPECT_EQ(float4x4(1) * float4(-3, 8, 0.25f, 7), float4(-3, 8, 0.25f, 7));
}

TEST(MathMatrixTest, InversesMatchWorkedValues) {
  const float3x3 a(1, 2, 3, 0, 1, 4, 5, 6, 0);
  // Expanding along row 0 gives 1*(0-24) - 2*(0-20) + 3*(0-5) = 1, so the inverse equals the
  // integer adjugate.
  EXPECT_EQ(a.determinant(), 1.f);
  EXPECT_TRUE(near(a.inverse(), float3x3(-24, 18, 5, 20, -15, -4, -5, 4, 1), 1e-4f));
  EXPECT_EQ(float3x3(1).inverse(), float3x3(1));

  EXPECT_EQ(A4.determinant(), -1.f);
  EXPECT_TRUE(near(A4.inverse(), A4_INVERSE, 1e-4f));
  EXPECT_TRUE(near(A4 * A4.inverse(), float4x4(1), 1e-4f));
  // Determinant 16 = 2^4 is consistent with 2 on each diagonal entry.
  EXPECT_EQ(float4x4(2).determinant(), 16.f);

  // A singular matrix has no inverse; the result is not finite.
  const float3x3 zeroRow(1, 2, 3, 0, 0, 0, 4, 5, 6);
  // The determinant is 0 here, and the check is that the result carries non-finite entries.
  EXPECT_FALSE(zeroRow.inverse().finite());
  EXPECT_TRUE(a.inverse().finite());
  // The second row is twice the first, so this matrix is singular too.
  EXPECT_FALSE(float4x4(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1).inverse().finite());
}

TEST(MathMatrixTest, AffineInverseUndoesTheTransform) {
  const float3x4 m(float3x3(0.5f, 1, 0, -1, 2, 0.25f, 0, 1, 3), float3(4, -5, 6));
  EXPECT_EQ(m.determinant3(), m.rotation().determinant());
  // The inverse must cancel from either side, translation column included.
  EXPECT_TRUE(near(m * m.inverse(), float3x4(1), 1e-5f));
  EXPECT_TRUE(near(m.inverse() * m, float3x4(1), 1e-5f));

  const float3x3 r(float3(1, -2, 0.5f), 1.1f);
  float3x4 inv;
  // For an orthonormal r, the inverse of (r, t) is (r^T, -r^T t). The next lines check this
  // against both the product and the general inverse.
  inv.setInverseOrthonormalTransform(r, float3(7, 8, 9));
  EXPECT_TRUE(near(inv * float3x4(r, float3(7, 8, 9)), float3x4(1), 1e-5f));
  EXPECT_TRUE(near(inv, float3x4(r, float3(7, 8, 9)).inverse(), 1e-5f));
}

TEST(MathMatrixTest, AxisAngleRotationIsRightHanded) {
  // Right-handed: a positive quarter turn about z takes x to y. Likewise, about x it takes y to z,
  // and about y it takes z to x.
  EXPECT_TRUE(near(float3x3(float3(0, 0, 1), PI / 2) * float3(1, 0, 0), float3(0, 1, 0)));
  // The axis length does not matter: (0, 0, 5) gives the same matrix as the unit z axis.
  EXPECT_TRUE(near(float3x3(float3(0, 0, 5), PI / 2), float3x3(float3(0, 0, 1), PI / 2)));
  EXPECT_TRUE(near(float3x3(float3(1, 0, 0), PI / 2) * float3(0, 1, 0), float3(0, 0, 1)));
  EXPECT_TRUE(near(float3x3(float3(0, 1, 0), PI / 2) * float3(0, 0, 1), float3(1, 0, 0)));
  // The same sense as rotating the vector directly.
  const float3 axis(0.3f, -1, 2), v(1, 2, 3);
  EXPECT_TRUE(near(float3x3(axis, 0.8f) * v, v.rotate(axis, 0.8f)));
  EXPECT_FALSE(float3x3(float3(), 1).finite());

  float3x4 m(1);
  m.setTranslation(float3(1, 2, 3));
  // setRotation leaves the translation in place. (1, 0, 0) turns to (0, 1, 0), then (1, 2, 3) is
  // added, giving (1, 3, 3).
  m.setRotation(float3(0, 0, 1), PI / 2);
  EXPECT_TRUE(near(m.transform(float3(1, 0, 0)), float3(1, 3, 3)));
  float4x4 p(1);
  p.setTranslation(float3(1, 2, 3));
  p.setRotation(float3(0, 0, 1), PI / 2);
  EXPECT_TRUE(near(p.transform(float3(1, 0, 0)), float3(1, 3, 3)));
  EXPECT_EQ(p.translation(), float3(1, 2, 3));
}

TEST(MathMatrixTest, TransformsOfPointsAndDirections) {
  const float3x4 m(float3x3(float3(0, 0, 1), PI / 2), float3(10, 0, 0));
  EXPECT_TRUE(near(m.transform(float3(1, 0, 0)), float3(10, 1, 0)));
  EXPECT_TRUE(near(m.rotate(float3(1, 0, 0)), float3(0, 1, 0)));
  // A float4 with w = 0 is a direction: no translation, w stays 0.
  EXPECT_TRUE(near(m.transform(float4(1, 0, 0, 0)), float4(0, 1, 0, 0)));
  // The translation is scaled by w. R(1, 0, 0) = (0, 1, 0) plus 2*(10, 0, 0) gives (20, 1, 0), and
  // w stays 2.
  EXPECT_TRUE(near(m * float4(1, 0, 0, 2), float4(20, 1, 0, 2)));
  float3 out;
  // In the output-pointer form, (0, 1, 0) turns to (-1, 0, 0), then moves by (10, 0, 0) to (9, 0,
  // 0).
  m.transform(float3(0, 1, 0), &out);
  EXPECT_TRUE(near(out, float3(9, 0, 0)));

  // The float3 transform of a 4 by 4 matrix ignores the fourth row (no division by w).
  const float4x4 q(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 5, 6, 7, 8);
  // Rows 0..2 of q on (1, 1, 1, 1) give 1+1, 1+2 and 1+3. The row (5, 6, 7, 8) plays no part.
  EXPECT_EQ(q.transform(float3(1, 1, 1)), float3(2, 3, 4));
  // With a float4, the fourth row counts: 5+6+7+8 = 26.
  EXPECT_EQ(q.transform(float4(1, 1, 1, 1)), float4(2, 3, 4, 26));
  EXPECT_EQ(q.rotate(float3(1, 1, 1)), float3(1, 1, 1));
  EXPECT_EQ(float3x4(q).transform(float3(1, 1, 1)), float3(2, 3, 4));
  // Narrowing to 3 by 4 drops the row (5, 6, 7, 8), and widening back restores (0, 0, 0, 1).
  EXPECT_EQ(float4x4(float3x4(q)).getRow(3), float4(0, 0, 0, 1));
  // Row 3 of the transpose is column 3 of q: the translation (1, 2, 3), then 8.
  EXPECT_EQ(q.transpose().getRow(3), float4(1, 2, 3, 8));
}

TEST(MathMatrixTest, ScaleGoesFirstThenRotation) {
  const float3x3 r(float3(0, 0, 1), PI / 2);
  // The arguments are rotation, translation, then per-axis scale (2, 3, 4).
  const float3x4 m(r, float3(1, 1, 1), float3(2, 3, 4));
  // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved by (1, 1, 1).
  EXPECT_TRUE(near(m.transform(float3(1, 0, 0)), float3(1, 3, 1)));
  EXPECT_TRUE(near(m.scale(), float3(2, 3, 4)));
  // Components are in x, y, z, w order: the axis times sin of half the angle, then cos of half the
  // angle, here for a turn of PI/2.
  const quaternion q(0, 0, std::sin(PI / 4), std::cos(PI / 4));  // a quarter turn about z
  EXPECT_TRUE(near(float3x4(q, float3(1, 1, 1), float3(2, 3, 4)), m));
  EXPECT_TRUE(near(float3x4(q, float3(1, 1, 1)), float3x4(r, float3(1, 1, 1))));
}

TEST(MathMatrixTest, ReflectionMirrorsAcrossThePlane) {
  float3x4 m;
  // The plane is y - 2 = 0, so each point's y maps to 4 - y and x, z are kept.
  m.setReflection(float4(0, 1, 0, -2));  // the plane y = 2
  EXPECT_TRUE(near(m.transform(float3(3, 5, 1)), float3(3, -1, 1)));
  EXPECT_TRUE(near(m.transform(float3(3, 2, 1)), float3(3, 2, 1)));
  // A reflection is its own inverse. Its determinant is -1, where a rotation's is +1.
  EXPECT_TRUE(near(m * m, float3x4(1)));
  EXPECT_FLOAT_EQ(m.determinant3(), -1);
}

TEST(MathMatrixTest, OrthonormalBasisFromZ) {
  float3x3 b;
  b.generateOrthonormalBasisFromZ(float3(0, 0, 1));
  EXPECT_EQ(b, float3x3(1));
  // (0, 1, 0) is parallel to the hint, so (1, 0, 0) is used.
  b.generateOrthonormalBasisFromZ(float3(0, 1, 0));
  EXPECT_TRUE(near(b.getColumn(0), float3(0, 0, 1)));
  EXPECT_TRUE(near(b.getColumn(1), float3(1, 0, 0)));
  EXPECT_TRUE(near(b.getColumn(2), float3(0, 1, 0)));

  std::mt19937 gen(3);
  std::uniform_real_distribution<float> d(-1, 1);
  for (int i = 0; i < 100; ++i) {
    const float3 z = normalize0(float3(d(gen), d(gen), d(gen)));
    b.generateOrthonormalBasisFromZ(z);
    EXPECT_TRUE(isRotation(b)) << math::toString(z).c_str();
    // Exact equality: column 2 must be the given z itself, not a renormalized copy.
    EXPECT_EQ(b.getColumn(2), z);
  }
  b.generateOrthonormalBasisFromZ(float3());
  EXPECT_FALSE(b.finite()) << "a zero z has no basis";
}

TEST(MathMatrixTest, OrthonormalizeKeepsTheFirstColumnsDirection) {
  // Column 0 is (2, 0, 0), so the first result column must be (1, 0, 0).
  const float3x3 skewed(2, 1, 0.5f, 0, 1, 1, 0, 0.2f, 3);
  const float3x3 o = skewed.orthonormalize();
  EXPECT_TRUE(near(o * o.transpose(), float3x3(1)));
  EXPECT_TRUE(near(o.getColumn(0), float3(1, 0, 0)));
  // Column 1 stays in the plane of the first two columns.
  EXPECT_NEAR(dot(o.getColumn(1), cross(skewed.getColumn(0), skewed.getColumn(1))), 0, 1e-6f);
  // Columns 0 and 1 are both (1, 0, 0), so no second direction exists.
  EXPECT_FALSE(float3x3(1, 1, 0, 0, 0, 0, 0, 0, 1).orthonormalize().finite()) << "dependent columns";
}

TEST(MathMatrixTest, PerspectiveProjection) {
  float4x4 p;
  // The arguments are field of view, front, back and aspect. With front 1 and back 101, the depth
  // row is 101/100 = 1.01 times z minus 1.01.
  p.setPerspectiveProjection(PI / 2, 1, 101, 1);
  EXPECT_TRUE(near(p, float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, -1.01f, 0, 0, 1, 0)));
  // Front maps to depth 0 and back to depth 1 after the division by w = z.
  float4 c = p * float4(0, 0, 1, 1);
  // At z = 1, depth is 1.01 - 1.01 = 0.
  EXPECT_NEAR(c.z / c.w, 0, 1e-6f);
  c = p * float4(0, 0, 101, 1);
  // At z = 101, depth is 1.01*101 - 1.01 = 101, and dividing by w = 101 gives 1.
  EXPECT_NEAR(c.z / c.w, 1, 1e-6f);
  // The edge of a 90 degree view at z = 10 lands on x = 1.
  c = p * float4(10, 0, 10, 1);
  // tan(45 degrees) = 1, so the x scale is 1 and x/w = 10/10.
  EXPECT_NEAR(c.x / c.w, 1, 1e-6f);

  float4x4 n;
  n.setPerspectiveProjection(-PI / 2, 1, 101, 1);
  EXPECT_EQ(n.m[0][0], p.m[0][0]) << "the sign of the field of view does not matter";
  p.setPerspectiveProjection(PI / 3, 0.5f, 50, 1.5f);
  // With aspect 1.5, the y scale is 1.5 times the x scale.
  EXPECT_NEAR(p.m[1][1], p.m[0][0] * 1.5f, 1e-5f) << "aspect scales y against x";
}

TEST(MathMatrixTest, ScreenTransform) {
  float4x4 s;
  // From the expected results, x maps to 10 + 6x, y to 20 + 8y and z to 0.1 + 0.8z, so (1, 1, 0)
  // goes to (16, 28, 0.1).
  s.setScreenTransform(2, 3, 4, 0.1f, 0.9f, 10, 20);
  EXPECT_TRUE(near(s * float4(1, 1, 0, 1), float4(16, 28, 0.1f, 1)));
  EXPECT_TRUE(near(s * float4(-1, 0.5f, 1, 1), float4(4, 24, 0.9f, 1)));
}

TEST(MathMatrixTest, PlanarShadowProjections) {
  float4x4 m;
  // From the light at (0, 10, 0), the ray through (2, 5, 0) drops 5 in y per 2 in x, so it reaches
  // y = 0 at x = 4. The homogeneous result needs the w division.
  m.setPointPlaneProjection(float3(0, 10, 0), float3(0, 1, 0), float3(0, 0, 0));
  float4 c = m * float4(2, 5, 0, 1);
  EXPECT_TRUE(near(float3(c.x, c.y, c.z) / c.w, float3(4, 0, 0)));
  // From a light at (1, 4, 1) onto the plane y = 1 through (0, 1, 0): the point (2, 3, 3) goes to
  // light + s*(point - light) with s = 3/1 on the ray: (4, 1, 7).
  m.setPointPlaneProjection(float3(1, 4, 1), float3(0, 1, 0), float3(0, 1, 0));
  c = m * float4(2, 3, 3, 1);
  EXPECT_TRUE(near(float3(c.x, c.y, c.z) / c.w, float3(4, 1, 7), 1e-5f));

  // Along (1, -1, 0) onto y = 2: (2, 5, 3) slides 3 units to (5, 2, 3).
  m.setDirectPlaneProjection(float3(1, -1, 0), float3(0, 1, 0), float3(0, 2, 0));
  // Along (1, -1, 0), y falls from 5 to 2 in 3 steps while x rises 3, giving (5, 2, 3).
  c = m * float4(2, 5, 3, 1);
  EXPECT_TRUE(near(float3(c.x, c.y, c.z) / c.w, float3(5, 2, 3)));
}

TEST(MathMatrixTest, ObliqueNearPlane) {
  float4x4 p;
  p.setPerspectiveProjection(PI / 2, 1, 100, 1.5f);
  const float4x4 before = p;
  const float4 plane(0, 0.3f, 1, -5);  // z = 5 - 0.3 y, facing away from the eye
  p.setObliqueClippingPlanes(plane);
  // Only row 2 is rewritten; the x, y and w rows keep their projection.
  for (int r : {0, 1, 3}) EXPECT_EQ(p.getRow(r), before.getRow(r));
  // Points on the plane land on the clip volume's near face, z = -w.
  for (float y : {-2.f, 0.f, 3.f}) {
    const float4 c = p * float4(1, y, 5 - 0.3f * y, 1);
    EXPECT_NEAR(c.z, -c.w, 1e-4f) << y;
  }
  // In front of the plane lies inside, behind it outside.
  const float4 inFront = p * float4(0, 0, 20, 1), behind = p * float4(0, 0, 2, 1);
  // (0, 0, 20) gives 0.3*0 + 20 - 5 = 15 > 0 in the plane equation, so it is inside. (0, 0, 2)
  // gives -3, so it is outside.
  EXPECT_GT(inFront.z, -inFront.w);
  EXPECT_LT(behind.z, -behind.w);
}

TEST(MathMatrixTest, FiniteLooksAtEveryElement) {
  // Each flat index becomes a row and column: i/4 and i%4 for the four-column shapes, i/3 and i%3
  // for 3 by 3.
  for (int i = 0; i < 16; ++i) {
    float4x4 m(1);
    m.m[i / 4][i % 4] = NAN;
    EXPECT_FALSE(m.finite()) << i;
    if (i < 12) {
      float3x4 a(1);
      a.m[i / 4][i % 4] = INFINITY;
      EXPECT_FALSE(a.finite()) << i;
    }
    if (i < 9) {
      float3x3 b(1);
      b.m[i / 3][i % 3] = -INFINITY;
      EXPECT_FALSE(b.finite()) << i;
    }
  }
  // Huge but finite values pass: finite() rejects infinity and NaN, not large magnitudes.
  EXPECT_TRUE(float4x4(FLT_MAX).finite());
}

TEST(MathMatrixTest, ToStringFramesTheRows) {
  EXPECT_STREQ(math::toString(float3x3(1)).c_str(),
               "/         1,          0,          0\\\n"
               "|         0,          1,          0|\n"
               "\\         0,          0,          1/");
  // Small values switch to exponent form, as 1e-7 printing as 1e-07 shows.
  EXPECT_STREQ(math::toString(float3x4(float3x3(2), float3(-1.5f, 0, 1e-7f))).c_str(),
               "/         2,          0,          0,       -1.5\\\n"
               "|         0,          2,          0,          0|\n"
               "\\         0,          0,          2,      1e-07/");
  EXPECT_STREQ(math::toString(float4x4(1)).c_str(),
               "/         1,          0,          0,          0\\\n"
               "|         0,          1,          0,          0|\n"
               "|         0,          0,          1,          0|\n"
               "\\         0,          0,          0,          1/");
}
