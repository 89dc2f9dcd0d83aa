#include <Box2DCompat.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

// Box2D 2.4.1 welds polygon vertices closer than half the linear slop; the game refuses them instead.
constexpr float WELD_DISTANCE = 0.5f * b2_linearSlop;
static_assert(b2_linearSlop == 0.05f, "the messages below name the weld distance of the game's tuning");

// A vertex nearer than this (world units) to the line through an edge counts as lying on it: 2.4.1's hull
// would drop it, or keep it only by the rounding of its cross products.
constexpr float FLATNESS = 1e-4f;

bool finite(float value) { return std::isfinite(value); }

// What an impulse or force applied at a world point does to a dynamic body, per unit of time for a force:
// the change of its linear velocity (inverse mass times the amount) and of its angular velocity (inverse
// inertia about the centre times the moment). Computed in double, where no product of finite floats
// overflows, so that a far point or a huge amount is bounded before Box2D sees it.
class Effect {
 public:
  Effect(b2Body const* body, b2Vec2 const& amount, b2Vec2 const& point) : m_amount(amount) {
    b2Vec2 const center = body->GetWorldCenter();
    b2Vec2 const local = body->GetLocalCenter();
    double const mass = body->GetMass();
    // Box2D holds the inertia about the centre, but hands out the one about the body origin.
    double const inertia = double(body->GetInertia()) - mass * (double(local.x) * local.x + double(local.y) * local.y);
    m_moment = (double(point.x) - center.x) * amount.y - (double(point.y) - center.y) * amount.x;
    m_linear = mass > 0.0 ? std::hypot(double(amount.x), double(amount.y)) / mass : 0.0;
    m_angular = inertia > 0.0 ? std::fabs(m_moment) / inertia : 0.0;
  }
  /// The factor, at most 1, that keeps the linear change within the first bound and the angular within the
  /// second.
  double scale(double linearBound, double angularBound) const {
    double k = 1.0;
    if (m_linear > linearBound) k = linearBound / m_linear;
    if (m_angular * k > angularBound) k = angularBound / m_angular;
    return k;
  }
  /// The amount scaled by k.
  b2Vec2 amount(double k) const { return b2Vec2(float(k * m_amount.x), float(k * m_amount.y)); }
  /// The moment about the centre of the amount scaled by k.
  float moment(double k) const { return float(k * m_moment); }

 private:
  b2Vec2 m_amount;
  double m_moment;
  double m_linear;
  double m_angular;
};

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

void Box2DCompat::setLinearVelocity(b2Body* body, b2Vec2 const& velocity) {
  double const speed = std::hypot(double(velocity.x), double(velocity.y));
  double const k = speed > MAX_SPEED ? MAX_SPEED / speed : 1.0;
  body->SetLinearVelocity(b2Vec2(float(k * velocity.x), float(k * velocity.y)));
}

void Box2DCompat::setAngularVelocity(b2Body* body, float omega) {
  body->SetAngularVelocity(b2Clamp(omega, -MAX_SPIN, MAX_SPIN));
}

void Box2DCompat::applyForce(b2Body* body, b2Vec2 const& force, b2Vec2 const& point) {
  if (body->GetType() != b2_dynamicBody) return;
  Effect const effect(body, force, point);
  double const k = effect.scale(MAX_ACCELERATION, MAX_ANGULAR_ACCELERATION);
  body->ApplyForceToCenter(effect.amount(k), true);
  body->ApplyTorque(effect.moment(k), true);
}

void Box2DCompat::applyImpulse(b2Body* body, b2Vec2 const& impulse, b2Vec2 const& point) {
  if (body->GetType() != b2_dynamicBody) return;
  Effect const effect(body, impulse, point);
  double const k = effect.scale(MAX_SPEED, MAX_SPIN);
  body->ApplyLinearImpulseToCenter(effect.amount(k), true);
  body->ApplyAngularImpulse(effect.moment(k), true);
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

char const* Box2DCompat::positionProblem(float x, float y) {
  if (!(std::fabs(x) <= MAX_POSITION && std::fabs(y) <= MAX_POSITION))
    return "the position must be finite numbers from -1e6 to 1e6";
  return nullptr;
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
  if (!(std::fabs(restitution) <= MAX_RESTITUTION)) return "the restitution must be a number from -1e6 to 1e6";
  return nullptr;
}

char const* Box2DCompat::massProblem(b2Shape const& shape, float density) {
  if (density == 0.0f) return nullptr;
  // As b2Body::ResetMassData derives the body's mass data from its one fixture.
  b2MassData data;
  shape.ComputeMass(&data, density);
  float const mass = data.mass;
  b2Vec2 const center = (1.0f / mass) * (mass * data.center);
  float const inertia = data.I - mass * b2Dot(center, center);
  if (!(mass >= MIN_MASS && mass <= MAX_MASS)) return "the body's mass (density times area) must be 1e-12 to 1e12";
  if (!center.IsValid()) return "the body's centre of mass is not a pair of finite numbers";
  if (!(inertia >= MIN_INERTIA && inertia <= MAX_INERTIA))
    return "the body's rotational inertia about its centre must be 1e-24 to 1e24";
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
    b2LinearStiffness(def.stiffness, def.damping, b2Min(frequency, MAX_FREQUENCY), dampingRatio, def.bodyA, def.bodyB);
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
    b2LinearStiffness(stiffness, damping, b2Min(frequency, MAX_FREQUENCY), dampingRatio, joint->GetBodyA(),
                      joint->GetBodyB());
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

char const* Box2DCompat::translationLimitsProblem(float lower, float upper) {
  if (char const* problem = limitsProblem(lower, upper)) return problem;
  if (std::fabs(lower) > MAX_REACH || std::fabs(upper) > MAX_REACH) return "the limits must lie from -2e6 to 2e6";
  return nullptr;
}

char const* Box2DCompat::anchorsProblem(b2Vec2 const& localA, b2Vec2 const& localB) {
  for (b2Vec2 const& anchor : {localA, localB})
    if (!(std::fabs(anchor.x) <= MAX_REACH && std::fabs(anchor.y) <= MAX_REACH))
      return "an anchor lies more than 2e6 units from its object";
  return nullptr;
}

char const* Box2DCompat::axisProblem(b2Vec2 const& axis) {
  if (!axis.IsValid()) return "the axis must be a pair of finite numbers";
  if (axis.Length() < b2_epsilon) return "the axis has no direction";
  return nullptr;
}
