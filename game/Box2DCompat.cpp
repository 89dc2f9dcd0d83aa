#include <Box2DCompat.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <cfloat>
#include <cmath>

namespace {

// Box2D 2.4.1 welds polygon vertices closer than half the linear slop; the game refuses them instead.
constexpr float WELD_DISTANCE = 0.5f * b2_linearSlop;
static_assert(b2_linearSlop == 0.05f, "the messages below name the weld distance of the game's tuning");

// A vertex nearer than this (world units) to the line through an edge counts as lying on it: 2.4.1's hull
// would drop it, or keep it only by the rounding of its cross products.
constexpr float FLATNESS = 1e-4f;

bool finite(float value) { return std::isfinite(value); }

}  // namespace

b2World* Box2DCompat::createWorld(b2Vec2 const& gravity, bool allowSleeping) {
  b2World* world = new b2World(gravity);
  world->SetAllowSleeping(allowSleeping);
  return world;
}

void Box2DCompat::setMaxTranslation(float distance) {
  // Zero would stop every body; a negative value would turn every capped velocity round.
  if (!finite(distance) || distance <= 0.0f)
    lang::throwError(lang::Exception(
        lang::Format("setMaxTranslation: the distance must be a number above 0, not {0}", double(distance))));
  b2_maxTranslation = distance;
  b2_maxTranslationSquared = distance * distance;
}

float Box2DCompat::maxTranslation() { return b2_maxTranslation; }

b2BodyDef Box2DCompat::bodyDef(float x, float y, bool dynamic) {
  b2BodyDef def;
  def.type = dynamic ? b2_dynamicBody : b2_staticBody;
  def.position.Set(x, y);
  def.angle = 0.0f;
  def.linearVelocity.SetZero();
  def.angularVelocity = 0.0f;
  def.linearDamping = 0.0f;
  def.angularDamping = 1.0f;
  def.allowSleep = true;
  def.awake = true;
  def.fixedRotation = false;
  def.bullet = false;
  def.enabled = true;
  return def;
}

void Box2DCompat::ensureMass(b2Body* body) {
  if (body->GetType() != b2_dynamicBody || body->GetMass() > 0.0f) return;
  b2MassData mass;
  mass.mass = 1.0f;
  mass.center.SetZero();
  mass.I = 0.0f;
  body->SetMassData(&mass);
}

void Box2DCompat::setBodyType(b2Body* body, b2BodyType type) {
  body->SetType(type);
  ensureMass(body);
}

char const* Box2DCompat::boxProblem(float width, float height) {
  if (!finite(width) || !finite(height)) return "the width and height must be finite numbers";
  if (width < WELD_DISTANCE || height < WELD_DISTANCE) return "a box must be at least 0.025 units wide and high";
  return nullptr;
}

char const* Box2DCompat::circleProblem(float radius) {
  if (!finite(radius) || radius <= 0.0f) return "the radius must be a number above 0";
  return nullptr;
}

char const* Box2DCompat::materialProblem(float density, float friction, float restitution) {
  if (!finite(density) || density < 0.0f) return "the density must be a number of at least 0";
  // Box2D mixes the frictions of two fixtures as the square root of their product.
  if (!finite(friction) || friction < 0.0f) return "the friction must be a number of at least 0";
  if (!finite(restitution)) return "the restitution must be a finite number";
  return nullptr;
}

char const* Box2DCompat::polygonProblem(b2Vec2 const* vertices, int count) {
  if (count < 3 || count > b2_maxPolygonVertices) return "a polygon takes 3 to 8 vertices";
  for (int i = 0; i < count; ++i)
    if (!vertices[i].IsValid()) return "a vertex is not a pair of finite numbers";
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (b2DistanceSquared(vertices[i], vertices[j]) < WELD_DISTANCE * WELD_DISTANCE)
        return "two vertices are less than 0.025 units apart";
  // Strictly convex: every vertex lies clearly on the same side of every edge. This also refuses lists that
  // wind round twice (a star) or cross themselves, whose every turn can have the same sign.
  int side = 0;
  for (int i = 0; i < count; ++i) {
    b2Vec2 const& a = vertices[i];
    int next = (i + 1) % count;
    b2Vec2 edge = vertices[next] - a;
    float length = edge.Length();
    for (int k = 0; k < count; ++k) {
      if (k == i || k == next) continue;
      float distance = b2Cross(edge, vertices[k] - a) / length;
      if (std::fabs(distance) < FLATNESS) return "three vertices lie on a line";
      int sign = distance > 0.0f ? 1 : -1;
      if (side == 0)
        side = sign;
      else if (sign != side)
        return "the vertices do not make a convex polygon";
    }
  }
  return nullptr;
}

void Box2DCompat::setPolygon(b2PolygonShape& shape, b2Vec2 const* vertices, int count) { shape.Set(vertices, count); }

void Box2DCompat::setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio) {
  if (frequency > 0.0f) {
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, def.bodyA, def.bodyB);
    def.minLength = 0.0f;
    def.maxLength = FLT_MAX;
  } else {
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.minLength = def.length;
    def.maxLength = def.length;
  }
}

void Box2DCompat::setDistanceSpring(b2DistanceJoint* joint, float frequency, float dampingRatio) {
  if (frequency > 0.0f) {
    float stiffness = 0.0f;
    float damping = 0.0f;
    b2LinearStiffness(stiffness, damping, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
    joint->SetMaxLength(FLT_MAX);
    joint->SetMinLength(0.0f);
  } else {
    joint->SetStiffness(0.0f);
    joint->SetDamping(0.0f);
    // The minimum is clamped to the maximum, so the maximum goes first.
    joint->SetMaxLength(joint->GetLength());
    joint->SetMinLength(joint->GetLength());
  }
}

char const* Box2DCompat::limitsProblem(float lower, float upper) {
  if (!finite(lower) || !finite(upper)) return "the limits must be finite numbers";
  if (lower > upper) return "the lower limit is above the upper limit";
  return nullptr;
}

char const* Box2DCompat::axisProblem(b2Vec2 const& axis) {
  if (!axis.IsValid()) return "the axis must be a pair of finite numbers";
  if (axis.Length() < b2_epsilon) return "the axis has no direction";
  return nullptr;
}
