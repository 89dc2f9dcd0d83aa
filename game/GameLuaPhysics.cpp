// Physics bindings: the polygon vertex list, joint tuning and motor reversal, the simulation switches, the level
// limits, the maximum translation per step, and the errors the physics functions raise in scripts.
#include <Box2DCompat.h>
#include <GameLua.h>
#include <box2d/box2d.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

#include <climits>
#include <cmath>
#include <cstdio>

// --- Polygon vertices ---

void GameLua::clearVertices() { vertices.clear(); }

void GameLua::addVertex(float x, float y) { vertices.add(math::float2(x, y)); }

// --- Joint tuning ---

namespace {

// The motor and limit interface that revolute and prismatic joints share under different names.
template <class Joint>
struct MotorJoint;

template <>
struct MotorJoint<b2RevoluteJoint> {
  static float position(b2RevoluteJoint* joint) { return joint->GetJointAngle(); }
  static char const* limitsProblem(float lower, float upper) { return Box2DCompat::limitsProblem(lower, upper); }
  /// How far short of a limit Box2D may bring the joint to rest against it.
  static constexpr float slop = b2_angularSlop;
  static void setMaxMotor(b2RevoluteJoint* joint, float value) { joint->SetMaxMotorTorque(value); }
};

template <>
struct MotorJoint<b2PrismaticJoint> {
  static float position(b2PrismaticJoint* joint) { return joint->GetJointTranslation(); }
  static char const* limitsProblem(float lower, float upper) {
    return Box2DCompat::translationLimitsProblem(lower, upper);
  }
  static constexpr float slop = b2_linearSlop;
  static void setMaxMotor(b2PrismaticJoint* joint, float value) { joint->SetMaxMotorForce(value); }
};

// Applies the motor and limit keys of the parameter table to the joint and copies them into its Lua table. The
// limits are checked as a pair first and set at once, so that moving both past each other in one call works.
template <class Joint>
void tuneMotorJoint(GameLua& game, Joint* joint, lua::LuaTable const& parameters, lua::LuaTable& table) {
  for (char const* key : {"motorSpeed", "maxTorque", "lowerLimit", "upperLimit"})
    if (parameters.isNumber(key) && !std::isfinite(parameters.getNumber(key)))
      game.scriptFault("setJointParameters", "the motor and limit values must be finite numbers");
  bool const setLower = parameters.isNumber("lowerLimit");
  bool const setUpper = parameters.isNumber("upperLimit");
  float const lower = setLower ? parameters.getNumber("lowerLimit") : joint->GetLowerLimit();
  float const upper = setUpper ? parameters.getNumber("upperLimit") : joint->GetUpperLimit();
  if (char const* problem = MotorJoint<Joint>::limitsProblem(lower, upper))
    game.scriptFault("setJointParameters", problem);

  if (parameters.isBoolean("motor")) {
    bool motor = parameters.getBoolean("motor");
    joint->EnableMotor(motor);
    table.setBoolean("motor", motor);
  }
  if (parameters.isNumber("motorSpeed")) {
    float speed = parameters.getNumber("motorSpeed");
    joint->SetMotorSpeed(speed);
    table.setNumber("motorSpeed", speed);
  }
  if (parameters.isNumber("maxTorque")) {
    float maximum = parameters.getNumber("maxTorque");
    MotorJoint<Joint>::setMaxMotor(joint, maximum);
    table.setNumber("maxTorque", maximum);
  }
  if (parameters.isBoolean("limit")) {
    bool limit = parameters.getBoolean("limit");
    joint->EnableLimit(limit);
    table.setBoolean("limit", limit);
  }
  if (setLower || setUpper) joint->SetLimits(lower, upper);
  if (setLower) table.setNumber("lowerLimit", lower);
  if (setUpper) table.setNumber("upperLimit", upper);
}

// Negates the motor speed of a joint whose limits and motor are enabled when the motor drives into a limit.
// Box2D brings a joint to rest against its limit anywhere within its slop of it (2.9999995 for an upper limit
// of 3), so the joint counts as at a limit within that slop.
template <class Joint>
void reverseAtLimit(Joint* joint) {
  if (!joint->IsLimitEnabled() || !joint->IsMotorEnabled()) return;
  float const position = MotorJoint<Joint>::position(joint);
  float const speed = joint->GetMotorSpeed();
  float const slop = MotorJoint<Joint>::slop;
  if ((speed > 0.0f && position >= joint->GetUpperLimit() - slop) ||
      (speed < 0.0f && position <= joint->GetLowerLimit() + slop))
    joint->SetMotorSpeed(-speed);
}

}  // namespace

int GameLua::setJointParameters(lua::LuaState* state) {
  // The parameter table is the last argument.
  int top = state->top() > 0 ? state->top() : 1;
  state->checkType(top, lua::LuaState::TYPE_TABLE);
  lua::LuaTable parameters = state->toTable(top);
  lang::String name = parameters.getString("name");
  jointData* record = jointNamed(name);
  if (!record || !record->joint) return 0;
  // The values go where the scripts read them: the name's entry, a script error when that is no table.
  lua::LuaTable table = objects.getTable("joints").getTable(name);
  b2Joint* joint = record->joint;
  switch (joint->GetType()) {
    case e_revoluteJoint:
      tuneMotorJoint(*this, static_cast<b2RevoluteJoint*>(joint), parameters, table);
      break;
    case e_prismaticJoint:
      tuneMotorJoint(*this, static_cast<b2PrismaticJoint*>(joint), parameters, table);
      break;
    case e_distanceJoint: {
      float frequency = parameters.isNumber("frequency") ? parameters.getNumber("frequency") : record->frequency;
      float ratio = parameters.isNumber("dampingRatio") ? parameters.getNumber("dampingRatio") : record->dampingRatio;
      if (!std::isfinite(frequency) || !std::isfinite(ratio))
        scriptFault("setJointParameters", "the frequency and damping ratio must be finite numbers");
      record->frequency = frequency;
      record->dampingRatio = ratio;
      Box2DCompat::setDistanceSpring(static_cast<b2DistanceJoint*>(joint), frequency, ratio);
      if (parameters.isNumber("frequency")) table.setNumber("frequency", frequency);
      if (parameters.isNumber("dampingRatio")) table.setNumber("dampingRatio", ratio);
      break;
    }
    default:
      break;
  }
  return 0;
}

void GameLua::checkJointLimits(const lang::String& name) {
  for (jointData& record : joints) {
    if (record.name != name) continue;
    if (record.joint->GetType() == e_revoluteJoint)
      reverseAtLimit(static_cast<b2RevoluteJoint*>(record.joint));
    else if (record.joint->GetType() == e_prismaticJoint)
      reverseAtLimit(static_cast<b2PrismaticJoint*>(record.joint));
  }
}

void GameLua::retuneDistanceJoint(b2Joint* joint) {
  if (joint->GetType() != e_distanceJoint) return;
  for (jointData& record : joints)
    if (record.joint == joint) {
      Box2DCompat::setDistanceSpring(static_cast<b2DistanceJoint*>(joint), record.frequency, record.dampingRatio);
      return;
    }
}

// --- Switches and limits ---

void GameLua::setPhysicsSimulationScale(float scale) { physicsSimulationScale = scale; }

void GameLua::setPhysicsEnabled(bool enabled) { physicsEnabled = enabled; }

bool GameLua::isPhysicsEnabled() { return physicsEnabled; }

void GameLua::setEditing(bool on) { editing = on; }

void GameLua::setLevelLimits(float left, float, float right, float) {
  if (!std::isfinite(left) || !std::isfinite(right)) scriptFault("setLevelLimits", "the limits must be finite numbers");
  // Truncated toward zero; values beyond the integers are held at their ends.
  auto truncate = [](float value) {
    if (value <= float(INT_MIN)) return INT_MIN;
    if (value >= float(INT_MAX)) return INT_MAX;
    return int(value);
  };
  levelLimitLeft = truncate(left);
  levelLimitRight = truncate(right);
}

void GameLua::setMaxTranslation(float value) {
  if (!std::isfinite(value) || value <= 0.0f) scriptFault("setMaxTranslation", "the distance must be a number above 0");
  Box2DCompat::setMaxTranslation(value);
}

// --- Errors raised in scripts ---

void GameLua::scriptFault(char const* function, char const* text) const {
  char message[1024];
  std::snprintf(message, sizeof message, "%s: %s", function, text);
  lua::LuaState::appendStackTrace(message, int(sizeof message), state()->interpreter());
  lang::throwError(lua::LuaException(lang::Format("{0}", lang::String(message))));
}

void GameLua::refuseWhileStepping(char const* function) const {
  if (world->IsLocked())
    scriptFault(function,
                "the physics world is stepping; objects and joints cannot be created, removed or moved from a "
                "collision callback");
}
