// Script values that are finite but far beyond any level's: each call is refused with a script error, or held
// within the game's bounds, and the world stays finite. No call may stop the program (Box2D's assertions in
// this build) or leave a NaN anywhere in the world (where a build without assertions would go on).
#include <cmath>
#include <string>

#include "PhysicsTestSupport.h"

namespace {

using gametest::PhysicsTest;

struct HostileCall {
  const char* script;
  // A part of the script error the call raises; null when the call is held within bounds instead.
  const char* error;
};

void PrintTo(const HostileCall& call, std::ostream* out) { *out << call.script; }

class HostileValues : public PhysicsTest, public ::testing::WithParamInterface<HostileCall> {
 protected:
  // A small level under gravity: ground, a stack of crates, a light ball resting on it, a hinged plank with a
  // motor, a slider, and a spring.
  HostileValues() {
    game.world->SetGravity(b2Vec2(0, 20));
    std::string setup = luaError(R"(
      createBox("ground", "", 0, 10, 40, 1, 0, 0.5, 0, true, false, 0)
      createBox("post", "", 10, 0, 1, 1, 0, 0.5, 0, true, false, 0)
      for i = 1, 4 do createBox("crate" .. i, "", 0, 10 - i, 1, 1, 1, 0.5, 0.1, true, false, 0) end
      createCircle("light", "", 0, 5.4, 0.1, 0.1, 0.5, 0.1, true, 0)
      objects.world.light.damageFactors = "standard"
      createBox("plank", "", 10, 2, 4, 0.2, 1, 0.5, 0, true, false, 0)
      createBox("slider", "", 14, 4, 1, 1, 1, 0.5, 0, true, false, 0)
      createBox("weight", "", 6, 4, 1, 1, 2, 0.5, 0, true, false, 0)
      createJoint({type = 3, name = "hinge", end1 = "plank", end2 = "post", motor = true, motorSpeed = 1,
                   maxTorque = 100, limit = true, lowerLimit = -0.5, upperLimit = 0.5})
      createJoint({type = 4, name = "rail", end1 = "post", end2 = "slider", worldAxisX = 1, lowerLimit = -2,
                   upperLimit = 2, motorSpeed = 1})
      createJoint({type = 1, name = "spring", end1 = "post", end2 = "weight"})
    )");
    EXPECT_EQ(setup, "");
  }
  // Every body's position, angle and velocities are finite.
  void expectFiniteWorld(const char* when) {
    for (b2Body* b = game.world->GetBodyList(); b; b = b->GetNext()) {
      std::string name = game.getBodyName(b).c_str();
      EXPECT_TRUE(b->GetPosition().IsValid() && std::isfinite(b->GetAngle())) << name << " " << when;
      EXPECT_TRUE(b->GetLinearVelocity().IsValid() && std::isfinite(b->GetAngularVelocity())) << name << " " << when;
    }
  }
};

TEST_P(HostileValues, AreRefusedOrBoundedAndTheWorldStaysFinite) {
  const HostileCall& call = GetParam();
  frames(5);
  std::string message = luaError(call.script);
  if (call.error)
    EXPECT_NE(message.find(call.error), std::string::npos) << message;
  else
    EXPECT_EQ(message, "");
  expectFiniteWorld("after the call");
  frames(60);
  expectFiniteWorld("a second later");
  EXPECT_LE(body("light")->GetLinearVelocity().Length(), Box2DCompat::MAX_SPEED);
}

const HostileCall HOSTILE_CALLS[] = {
    // Bodies whose mass data Box2D cannot use.
    {"createCircle('c', '', 1, 1, 1e20, 1, 0.5, 0.1, false, 0)", "createCircle: the body's mass"},
    {"createCircle('c', '', 1, 1, 1000, 1e33, 0.5, 0.1, false, 0)", "createCircle: the body's mass"},
    {"createBox('c', '', 0, 0, 1e30, 1e30, 1, 0.5, 0.1, true, false, 0)", "createBox: the body's mass"},
    {"createBox('c', '', 0, 0, 1, 1, 1e38, 0.5, 0.1, true, false, 0)", "createBox: the body's mass"},
    {"createBox('c', '', 0, 0, 0.03, 1e20, 1e-18, 0.5, 0.1, true, false, 0)", "createBox: the body's rotational"},
    {"createBox('c', '', 0, 0, 1, 1, 1e-45, 0.5, 0.1, true, false, 0)", "createBox: the body's mass"},
    {"clearVertices() addVertex(1e5, 1e5) addVertex(1e5 + 1, 1e5) addVertex(1e5, 1e5 + 1) "
     "createPolygon('c', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)",
     "createPolygon: the body's rotational"},
    {"clearVertices() addVertex(-1e20, -1e20) addVertex(1e20, -1e20) addVertex(0, 1e20) "
     "createPolygon('c', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)",
     "createPolygon: the body's mass"},
    // Velocities, impulses and forces, held within bounds.
    {"setVelocity('light', 1e38, -1e38)", nullptr},
    {"setAngularVelocity('light', -1e38)", nullptr},
    {"applyImpulse('light', 1e38, 0, 0, 5)", nullptr},
    {"applyImpulse('light', 0, 1, 1e38, 5)", nullptr},
    {"applyImpulse('crate4', -3e38, 3e38, -3e38, 3e38)", nullptr},
    {"applyForce('light', 1e38, 1e38, 0, 5)", nullptr},
    {"applyForce('plank', 0, 1, 1e38, 0)", nullptr},
    {"for i = 1, 100 do applyForce('light', 3e38, 0, 0, 5) end", nullptr},
    // Springs.
    {"createJoint({type = 1, name = 'stiff', end1 = 'crate1', end2 = 'light', frequency = 1e20})", nullptr},
    {"setJointParameters({name = 'spring', frequency = 1e30})", nullptr},
    {"createCircle('bouncy', '', 0, 4, 0.5, 1, 0.5, 1e38, false, 0)", "createCircle: the restitution must be"},
    // Joints stretched across distances where Box2D's solver overflows.
    {"createBox('far', '', 1e30, 0, 1, 1, 1, 0, 0, true, false, 0)", "createBox: the position must be"},
    {"setPosition('slider', 1e30, 4)", "setPosition: the position must be"},
    {"createJoint({type = 1, name = 'j', end1 = 'crate1', end2 = 'crate3', coordType = 2, x1 = 1e10, y1 = 1e10})",
     "createJoint: an anchor lies"},
    {"createJoint(1, 0, 0, 0, 0, 1e38, 0, 0, 0, "
     "{type = 1, name = 'j', end1 = 'crate1', end2 = 'crate3', coordType = 1})",
     "createJoint: an anchor lies"},
    {"createJoint({type = 2, name = 'j', end1 = 'crate1', end2 = 'crate2', x1 = 1e38, y1 = 1e38})",
     "createJoint: an anchor lies"},
    {"createJoint({type = 3, name = 'j', end1 = 'crate1', end2 = 'crate2', x1 = 1e10, y1 = 1e10})",
     "createJoint: an anchor lies"},
    {"createJoint({type = 4, name = 'j', end1 = 'crate1', end2 = 'crate2', worldAxisX = 1, x1 = 1e38})",
     "createJoint: an anchor lies"},
    {"createJoint({type = 4, name = 'j', end1 = 'crate1', end2 = 'crate2', worldAxisX = 1, lowerLimit = 1e37, "
     "upperLimit = 1e38})",
     "createJoint: the limits must lie"},
    {"setJointParameters({name = 'rail', lowerLimit = 1e37, upperLimit = 1e38})",
     "setJointParameters: the limits must lie"},
};

INSTANTIATE_TEST_SUITE_P(Calls, HostileValues, ::testing::ValuesIn(HOSTILE_CALLS));

}  // namespace
