// The game's physics code was written against an older Box2D interface; the build uses Box2D 2.4.1. This class
// is the one place that maps the older calls onto 2.4.1 and decides each difference between the two. Game code
// calls Box2D through it wherever the two versions differ, and calls Box2D directly elsewhere.
//
// The differences and what the game does about them:
// - The world took its sleeping flag in its constructor; 2.4.1 takes it as a setting (createWorld).
// - Fixture user data was a plain pointer; 2.4.1 holds a struct with an integer wide enough for one
//   (setFixtureRecord, fixtureRecord).
// - Transforms held a rotation matrix; 2.4.1 holds the sine and cosine of the angle. The game's angle of a body is
//   the transform's angle in -pi..pi, not the body's unbounded accumulated angle (angleOf).
// - Forces and impulses woke the body unconditionally; 2.4.1 takes a wake flag, which the game always sets.
// - Setting a velocity did not wake a sleeping body; 2.4.1 wakes it when the velocity is not zero. The game
//   keeps 2.4.1's rule: the older rule kept the new velocity on a sleeping body until something else woke it, at
//   which moment the body would jump; a script that sets a velocity wants the body to move now.
// - Distance joints took a spring frequency and damping ratio; 2.4.1 takes a stiffness and a damping computed
//   from them and the bodies' masses, and is a spring only while its minimum and maximum lengths differ. A
//   frequency above 0 makes a spring with the length limits left open; 0 (or less) makes a rigid rod, as it did.
// - The prismatic joint used its axis as given; 2.4.1 normalises it, so translations and limits are in world
//   units along the axis whatever its length. A zero or non-finite axis is refused.
// - Polygons were taken as given (convex and counter-clockwise, else broken mass data); 2.4.1 welds close
//   vertices, computes the convex hull and falls back to a 2 x 2 box on degenerate input. The game refuses what
//   2.4.1 would change: fewer than 3 or more than 8 vertices, vertices closer than the weld distance, and
//   vertex lists that are not a strictly convex polygon. Either winding is accepted; the hull orders it.
// - Box2D 2.4.1 checks its preconditions with assertions (density >= 0, lower limit <= upper limit, two
//   different bodies per joint, finite positions, a body's rotational inertia above 0, no change of the world
//   while it steps). The game checks them first and refuses bad script input with an error, so that no script
//   value can stop the program.
// - Neither version guards its arithmetic: a finite but huge script value (a mass, an impulse, a spring
//   frequency, a joint stretched across a huge distance) overflows single precision and turns the body, and
//   every body it touches, into NaN. The game refuses what lies beyond the bounds below (massProblem,
//   positionProblem, materialProblem, anchorsProblem, translationLimitsProblem) and holds speeds, impulses,
//   forces and spring frequencies within them (the setters and appliers here).
// - The maximum distance a body moves in one step is a run-time setting in both (setMaxTranslation); the build
//   patches 2.4.1 to hold it in a variable.
// - A dynamic body whose fixtures have no mass was given a mass of 1; 2.4.1 leaves it at 0, a body that neither
//   falls nor gives way and that turns a distance joint's open limit into 0 x infinity. The game keeps the older
//   rule (setBodyType, ensureMass).
// - The contact filter's ray test is gone from 2.4.1; the game casts no rays.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class Box2DCompat {
 public:
  Box2DCompat() = delete;

  /// Bounds that keep the world's single-precision arithmetic finite, far beyond anything a level needs.
  /// Mass of a dynamic body: two of the largest still multiply finitely (a spring's effective mass), and the
  /// inverse of the smallest is finite.
  static constexpr float MIN_MASS = 1e-12f;
  static constexpr float MAX_MASS = 1e12f;
  /// Rotational inertia of a dynamic body about its centre.
  static constexpr float MIN_INERTIA = 1e-24f;
  static constexpr float MAX_INERTIA = 1e24f;
  /// Largest speed (world units per second) and spin (radians per second) a script gives a body, directly or
  /// by one impulse.
  static constexpr float MAX_SPEED = 1e6f;
  static constexpr float MAX_SPIN = 1e6f;
  /// Largest linear and angular acceleration one force gives a body (per second squared).
  static constexpr float MAX_ACCELERATION = 1e8f;
  static constexpr float MAX_ANGULAR_ACCELERATION = 1e8f;
  /// Largest spring frequency (Hz); a higher one is taken as this, a spring as stiff as a rod at any step.
  static constexpr float MAX_FREQUENCY = 1e4f;
  /// Largest restitution either way; velocities times it must stay finite.
  static constexpr float MAX_RESTITUTION = 1e6f;
  /// Largest coordinate of a body's position (world units). Box2D copes with bodies farther out, but not with a
  /// joint stretched across such distances.
  static constexpr float MAX_POSITION = 1e6f;
  /// Largest coordinate of a joint's anchor relative to its body, and largest prismatic limit (world units):
  /// a joint may reach across the whole range of positions.
  static constexpr float MAX_REACH = 2e6f;

  /// A new world with the gravity (world units per second squared) and the sleeping setting; the caller owns it.
  static b2World* createWorld(b2Vec2 const& gravity, bool allowSleeping);

  /// Sets the largest distance (world units) a body may move in one step, and its square, for every world and
  /// every later step. Throws lang::Exception unless the value is finite and above 0.
  static void setMaxTranslation(float distance);
  /// The current largest distance a body may move in one step.
  static float maxTranslation();

  /// The game's body definition: static (density 0) or dynamic at (x, y), angle 0, at rest, linear damping 0,
  /// angular damping 1, sleeping allowed, awake, enabled, no bullet, rotation free.
  static b2BodyDef bodyDef(float x, float y, bool dynamic);
  /// Gives a dynamic body without mass from its fixtures a mass of 1 (and no rotational inertia), as the older
  /// interface did; other bodies are left alone.
  static void ensureMass(b2Body* body);
  /// Changes the body's type; a dynamic body gets a mass as ensureMass gives it.
  static void setBodyType(b2Body* body, b2BodyType type);
  /// Makes the record the fixture's user data.
  static void setFixtureRecord(b2FixtureDef& def, void* record) { def.userData.pointer = uintptr_t(record); }
  /// The record stored by setFixtureRecord; null for a fixture without one.
  static void* fixtureRecord(b2Fixture* fixture) { return reinterpret_cast<void*>(fixture->GetUserData().pointer); }

  /// The body's angle in radians, in -pi..pi, from its transform's rotation.
  static float angleOf(b2Body const* body) { return body->GetTransform().q.GetAngle(); }

  /// Sets the linear velocity (finite), shortened to MAX_SPEED in its direction; a static body keeps its own. A
  /// non-zero velocity wakes the body.
  static void setLinearVelocity(b2Body* body, b2Vec2 const& velocity);
  /// Sets the angular velocity (radians per second, finite), held within MAX_SPIN; a static body keeps its own.
  /// A non-zero one wakes the body.
  static void setAngularVelocity(b2Body* body, float omega);
  /// Adds a force (finite) at a world point (finite) of a dynamic body and wakes it; other bodies are left
  /// alone. A force that would accelerate the body beyond MAX_ACCELERATION or MAX_ANGULAR_ACCELERATION is
  /// scaled down to the bound, at the same point.
  static void applyForce(b2Body* body, b2Vec2 const& force, b2Vec2 const& point);
  /// Adds an impulse (finite) at a world point (finite) of a dynamic body and wakes it; other bodies are left
  /// alone. An impulse that would change the body's speed by more than MAX_SPEED or its spin by more than
  /// MAX_SPIN is scaled down to the bound, at the same point.
  static void applyImpulse(b2Body* body, b2Vec2 const& impulse, b2Vec2 const& point);

  /// Null when (x, y) is a valid body position, finite and within MAX_POSITION, else what is wrong with it.
  static char const* positionProblem(float x, float y);
  /// Null when a box of this width and height (world units) is valid, else what is wrong with it.
  static char const* boxProblem(float width, float height);
  /// Null when a circle of this radius is valid, else what is wrong with it.
  static char const* circleProblem(float radius);
  /// Null when density, friction and restitution (within MAX_RESTITUTION) are valid for a fixture, else what
  /// is wrong.
  static char const* materialProblem(float density, float friction, float restitution);
  /// Null when a body whose one fixture is the shape at this density gets a mass and rotational inertia that
  /// Box2D can use: none for density 0 (a static body), else both within their bounds above and a finite
  /// centre. Else what is wrong.
  static char const* massProblem(b2Shape const& shape, float density);
  /// Null when the vertices make a polygon that Box2D keeps as given (up to its winding), else what is wrong.
  static char const* polygonProblem(b2Vec2 const* vertices, int count);
  /// Sets the shape from vertices that polygonProblem accepted.
  static void setPolygon(b2PolygonShape& shape, b2Vec2 const* vertices, int count);

  /// Sets a distance joint definition's spring from a frequency (Hz, at most MAX_FREQUENCY; more is taken as
  /// that) and damping ratio, after Initialize: a spring with open length limits for a frequency above 0, a
  /// rigid rod at the rest length otherwise.
  static void setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio);
  /// The same for an existing joint, keeping its rest length.
  static void setDistanceSpring(b2DistanceJoint* joint, float frequency, float dampingRatio);

  /// Null when lower and upper are valid joint limits, else what is wrong with them.
  static char const* limitsProblem(float lower, float upper);
  /// The same for a prismatic joint's translation limits, which must also lie within MAX_REACH.
  static char const* translationLimitsProblem(float lower, float upper);
  /// Null when a joint's local anchors on its two bodies lie within MAX_REACH of them, else what is wrong.
  static char const* anchorsProblem(b2Vec2 const& localA, b2Vec2 const& localB);
  /// Null when the axis can be a prismatic joint's axis, else what is wrong with it.
  static char const* axisProblem(b2Vec2 const& axis);
};
