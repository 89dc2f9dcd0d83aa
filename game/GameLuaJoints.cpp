// Joints: the scripts connect two physics objects by name with a distance, weld, revolute or prismatic joint, or
// tie the destruction of one object to the removal of another with a timer link. Each has a record and its own
// Lua table. Names need not be unique: a name means its first joint (Box2D joints before timer links), and
// `joints` of `objects` holds that joint's table under the name.
#include <Box2DCompat.h>
#include <GameLua.h>
#include <box2d/box2d.h>
#include <lang/Math.h>
#include <lua/LuaState.h>

#include <climits>
#include <cmath>

namespace {

// The joint kinds, as the Lua field "type" numbers them.
enum JointKind { DISTANCE = 1, WELD = 2, REVOLUTE = 3, PRISMATIC = 4, TIMER_LINK = 5 };

char const* const FUNCTION = "createJoint";

// Reads number and boolean fields of the parameter table with their defaults. Numbers follow Lua's number
// conversion (a numeric string counts); a boolean counts only when it is one. Numbers must be finite.
class Parameters {
 public:
  Parameters(GameLua& game, lua::LuaTable table) : m_game(game), m_table(std::move(table)) {}

  float number(char const* key, float fallback) const {
    if (!m_table.isNumber(key)) return fallback;
    float value = m_table.getNumber(key);
    if (!std::isfinite(value))
      m_game.scriptFault(FUNCTION, lang::Format("\"{0}\" must be a finite number", key).format().c_str());
    return value;
  }
  bool boolean(char const* key, bool fallback) const {
    return m_table.isBoolean(key) ? m_table.getBoolean(key) : fallback;
  }
  lang::String string(char const* key) const { return m_table.getString(key); }

 private:
  GameLua& m_game;
  lua::LuaTable m_table;
};

// The motor and limit settings of revolute and prismatic joints, read with the kind's defaults.
struct Motor {
  bool motor;
  float motorSpeed;
  float maxTorque;
  bool limit;
  float lowerLimit;
  float upperLimit;
  bool backAndForth;

  Motor(GameLua& game, Parameters const& p, bool prismatic)
      : motor(p.boolean("motor", prismatic)),
        motorSpeed(p.number("motorSpeed", 0.0f)),
        maxTorque(p.number("maxTorque", 10000.0f)),
        limit(p.boolean("limit", prismatic)),
        lowerLimit(p.number("lowerLimit", 0.0f)),
        upperLimit(p.number("upperLimit", prismatic ? 5.0f : lang::Math::PI)),
        backAndForth(p.boolean("backAndForth", prismatic)) {
    char const* problem = prismatic ? Box2DCompat::translationLimitsProblem(lowerLimit, upperLimit)
                                    : Box2DCompat::limitsProblem(lowerLimit, upperLimit);
    if (problem) game.scriptFault(FUNCTION, problem);
  }

  void write(lua::LuaTable& table) const {
    table.setBoolean("motor", motor);
    table.setNumber("motorSpeed", motorSpeed);
    table.setNumber("maxTorque", maxTorque);
    table.setBoolean("limit", limit);
    table.setNumber("lowerLimit", lowerLimit);
    table.setNumber("upperLimit", upperLimit);
    table.setBoolean("backAndForth", backAndForth);
  }
};

// The value taken to the nearest integer as floor(value + 0.5), held within the integers.
int nearestInteger(float value) {
  float rounded = std::floor(value + 0.5f);
  if (rounded <= float(INT_MIN)) return INT_MIN;
  if (rounded >= float(INT_MAX)) return INT_MAX;
  return int(rounded);
}

/// The first record of the name in the list; null when it has none.
GameLua::jointData* firstNamed(lang::Array<GameLua::jointData>& list, const lang::String& name) {
  for (GameLua::jointData& record : list)
    if (record.name == name) return &record;
  return nullptr;
}

void writeAnchors(lua::LuaTable& table, float x1, float y1, float x2, float y2) {
  table.setNumber("x1", x1);
  table.setNumber("y1", y1);
  table.setNumber("x2", x2);
  table.setNumber("y2", y2);
}

}  // namespace

int GameLua::createJointLua(lua::LuaState* state) {
  // The parameter table is the last argument.
  int top = state->top() > 0 ? state->top() : 1;
  state->checkType(top, lua::LuaState::TYPE_TABLE);
  Parameters p(*this, state->toTable(top));

  // Everything is checked before anything is made: a refused joint leaves no record, table or Box2D joint.
  float type = p.number("type", 0.0f);
  int kind = type == 1.0f   ? DISTANCE
             : type == 2.0f ? WELD
             : type == 3.0f ? REVOLUTE
             : type == 4.0f ? PRISMATIC
             : type == 5.0f ? TIMER_LINK
                            : 0;
  if (kind == 0)
    scriptFault(FUNCTION, lang::Format("unknown joint type {0}; the types are 1 to 5", double(type)).format().c_str());
  jointData record;
  record.name = p.string("name");
  record.end1 = p.string("end1");
  record.end2 = p.string("end2");
  record.coordType = nearestInteger(p.number("coordType", 0.0f));
  float x1 = p.number("x1", 0.0f);
  float y1 = p.number("y1", 0.0f);
  float x2 = p.number("x2", 0.0f);
  float y2 = p.number("y2", 0.0f);
  lua::LuaTable jointsTable = objects.getTable("joints");

  b2Body* bodyA = nullptr;
  b2Body* bodyB = nullptr;
  if (kind != TIMER_LINK) {
    refuseWhileStepping(FUNCTION);
    bodyA = getBody(record.end1);
    bodyB = getBody(record.end2);
    if (!bodyA || !bodyB)
      scriptFault(FUNCTION,
                  lang::Format("joint \"{0}\" names no object \"{1}\"", record.name, bodyA ? record.end2 : record.end1)
                      .format()
                      .c_str());
    if (bodyA == bodyB)
      scriptFault(
          FUNCTION,
          lang::Format("joint \"{0}\" has object \"{1}\" at both ends", record.name, record.end1).format().c_str());
  }

  lua::LuaTable table(state);
  table.setString("name", record.name);
  table.setString("end1", record.end1);
  table.setString("end2", record.end2);
  table.setNumber("type", type);
  table.setNumber("coordType", float(record.coordType));
  bool collideConnected = p.boolean("collideConnected", false);

  b2DistanceJointDef distance;
  b2WeldJointDef weld;
  b2RevoluteJointDef revolute;
  b2PrismaticJointDef prismatic;
  b2JointDef* def = nullptr;
  auto checkReach = [this](b2Vec2 const& localA, b2Vec2 const& localB) {
    if (char const* problem = Box2DCompat::anchorsProblem(localA, localB)) scriptFault(FUNCTION, problem);
  };
  switch (kind) {
    case DISTANCE: {
      record.frequency = p.number("frequency", 4.0f);
      record.dampingRatio = p.number("dampingRatio", 0.5f);
      b2Vec2 a = bodyA->GetPosition();
      b2Vec2 b = bodyB->GetPosition();
      distance.bodyA = bodyA;
      distance.bodyB = bodyB;
      if (record.coordType == 1) {
        // World anchors from the call's arguments 6 to 9; the offsets are not turned into the body frames.
        x1 = state->toNumber(6);
        y1 = state->toNumber(7);
        x2 = state->toNumber(8);
        y2 = state->toNumber(9);
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
          scriptFault(FUNCTION, "the anchors must be finite numbers");
        distance.localAnchorA.Set(x1 - a.x, y1 - a.y);
        distance.localAnchorB.Set(x2 - b.x, y2 - b.y);
        distance.length = b2Vec2(x2 - x1, y2 - y1).Length();
      } else if (record.coordType == 2) {
        distance.localAnchorA.Set(x1, y1);
        distance.localAnchorB.Set(x2, y2);
        distance.length =
            b2Distance(bodyA->GetWorldPoint(distance.localAnchorA), bodyB->GetWorldPoint(distance.localAnchorB));
      } else {
        // 0, and any other convention: anchored at the body origins. 0 rests at their distance, others at 1.
        distance.localAnchorA.SetZero();
        distance.localAnchorB.SetZero();
        distance.length = record.coordType == 0 ? b2Distance(a, b) : 1.0f;
        x1 = a.x;
        y1 = a.y;
        x2 = b.x;
        y2 = b.y;
      }
      // Box2D keeps at least the linear slop as the rest length; the spring takes the length it keeps.
      distance.length = b2Max(distance.length, b2_linearSlop);
      Box2DCompat::setDistanceSpring(distance, record.frequency, record.dampingRatio);
      writeAnchors(table, x1, y1, x2, y2);
      table.setNumber("frequency", record.frequency);
      table.setNumber("dampingRatio", record.dampingRatio);
      table.setNumber("collideConnected", collideConnected ? 1.0f : 0.0f);
      checkReach(distance.localAnchorA, distance.localAnchorB);
      def = &distance;
      break;
    }
    case WELD: {
      b2Vec2 anchor = 0.5f * (bodyA->GetWorldPoint(b2Vec2(x1, y1)) + bodyB->GetWorldPoint(b2Vec2(x2, y2)));
      weld.Initialize(bodyA, bodyB, anchor);
      writeAnchors(table, x1, y1, x2, y2);
      table.setBoolean("collideConnected", collideConnected);
      checkReach(weld.localAnchorA, weld.localAnchorB);
      def = &weld;
      break;
    }
    case REVOLUTE: {
      Motor motor(*this, p, false);
      revolute.Initialize(bodyA, bodyB, bodyA->GetWorldPoint(b2Vec2(x1, y1)));
      revolute.enableMotor = motor.motor;
      revolute.motorSpeed = motor.motorSpeed;
      revolute.maxMotorTorque = motor.maxTorque;
      revolute.enableLimit = motor.limit;
      revolute.lowerAngle = motor.lowerLimit;
      revolute.upperAngle = motor.upperLimit;
      motor.write(table);
      writeAnchors(table, x1, y1, x2, y2);
      table.setBoolean("collideConnected", collideConnected);
      checkReach(revolute.localAnchorA, revolute.localAnchorB);
      def = &revolute;
      break;
    }
    case PRISMATIC: {
      Motor motor(*this, p, true);
      b2Vec2 axis(p.number("worldAxisX", 0.0f), p.number("worldAxisY", 0.0f));
      if (char const* problem = Box2DCompat::axisProblem(axis)) scriptFault(FUNCTION, problem);
      prismatic.Initialize(bodyA, bodyB, bodyA->GetWorldPoint(b2Vec2(x1, y1)), axis);
      prismatic.enableLimit = motor.limit;
      prismatic.lowerTranslation = motor.lowerLimit;
      prismatic.upperTranslation = motor.upperLimit;
      prismatic.enableMotor = motor.motor;
      prismatic.motorSpeed = motor.motorSpeed;
      prismatic.maxMotorForce = motor.maxTorque;
      motor.write(table);
      writeAnchors(table, x1, y1, x2, y2);
      table.setNumber("worldAxisX", axis.x);
      table.setNumber("worldAxisY", axis.y);
      table.setBoolean("collideConnected", collideConnected);
      checkReach(prismatic.localAnchorA, prismatic.localAnchorB);
      def = &prismatic;
      break;
    }
    default:
      writeAnchors(table, x1, y1, x2, y2);
      table.setNumber("destroyTimer", p.number("destroyTimer", 1.0f));
      break;
  }

  // The entry under the name holds the table of the joint the name means: the first of the name.
  if (def ? !firstNamed(joints, record.name) : !jointNamed(record.name)) jointsTable.setTable(record.name, table);
  record.table = table;
  if (def) {
    def->collideConnected = collideConnected;
    record.joint = world->CreateJoint(def);
    joints.add(record);
  } else {
    timerLinks.add(record);
  }
  return 0;
}

GameLua::jointData* GameLua::jointNamed(const lang::String& name) {
  if (jointData* record = firstNamed(joints, name)) return record;
  return firstNamed(timerLinks, name);
}

void GameLua::destroyJointLua(const lang::String& name) {
  jointData* record = jointNamed(name);
  if (!record) return;
  const bool timerLink = !record->joint;
  if (!timerLink) refuseWhileStepping("destroyJoint");
  lua::LuaTable jointTables = objects.getTable("joints");
  lang::Array<jointData>& list = timerLink ? timerLinks : joints;
  if (!timerLink) world->DestroyJoint(record->joint);
  removeJointRecord(list, int(record - list.data()), &jointTables);
}

void GameLua::dropJointRecord(b2Joint* joint) {
  for (int i = 0; i < joints.size(); ++i) {
    if (joints[i].joint != joint) continue;
    lua::LuaTable jointTables;
    if (objects.isTable("joints")) jointTables = objects.getTable("joints");
    removeJointRecord(joints, i, jointTables.isEmpty() ? nullptr : &jointTables);
    return;
  }
}

void GameLua::removeJointRecord(lang::Array<jointData>& list, int index, lua::LuaTable* jointTables) {
  const lang::String name = list[index].name;
  const bool named = jointNamed(name) == &list[index];
  list.remove(index);
  if (!named || !jointTables) return;
  // The entry passes to the joint the name means now.
  jointData const* heir = jointNamed(name);
  jointTables->setTable(name, heir ? &heir->table : nullptr);
}
