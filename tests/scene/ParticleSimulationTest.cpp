// The particle simulation: delays, accumulators and their caps, the limit policies, deaths, texture frames,
// world-space birth, the bound, copies, and a seeded run checked against a model of the rules written here.
#include <gtest/gtest.h>
#include <hgr/Node.h>
#include <lang/Float.h>
#include <lang/Math.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ParticleTestSupport.h"

using hgr::ParticleSystem;
using lang::Ptr;
using math::float3;
using math::float3x3;
using math::float3x4;
using particletest::Keys;
using particletest::with;

namespace {

using Description = ParticleSystem::Description;

/// A description whose every value is constant (no random draws), one emission of one particle per second.
Keys quiet() {
  // Keys not overridden here keep their valid values, among them start size 0.3, end size 0.9,
  // start alpha 1, LOOP animation and systemLimitKill NONE, and the later tests rely on those
  // values.
  Keys k = particletest::validKeys();
  k = with(k, "systemMaxEmissions", "1");
  k = with(k, "systemRate", "CONSTANT 1000");
  k = with(k, "systemStopTime", "CONSTANT -1");
  k = with(k, "systemLifeTime", "CONSTANT 10");
  k = with(k, "emissionMaxParticles", "8");
  k = with(k, "emissionRate", "CONSTANT 10");
  k = with(k, "emissionStopTime", "CONSTANT -1");
  k = with(k, "emissionLifeTime", "CONSTANT 0");
  k = with(k, "emissionPosition", "POINT 0 0 0");
  k = with(k, "particleLifeTime", "CONSTANT 0");
  k = with(k, "particleStartVelocity", "POINT 0 0 0");
  k = with(k, "particleStartPosition", "POINT 0 0 0");
  k = with(k, "particleEndColor", "POINT 0 0 0");
  k = with(k, "particleSpriteRotation", "CONSTANT 0");
  k = with(k, "gravity", "0");
  k = with(k, "wind", "0 0 0");
  k = with(k, "textureFrameRate", "0");
  k = with(k, "textureFrames", "1");
  k = with(k, "emissionLimitKill", "NONE");
  return k;
}

// Reading and checking run before construction, under the name "test.prs"; a description that
// fails either throws out of the calling test instead of building a system.
Ptr<ParticleSystem> system(const Keys& keys) {
  Ptr<Description> d = particletest::read(keys);
  d->check("test.prs");
  return new ParticleSystem(d);
}

// Only the first particleCount entries of each emission's array are live, and later slots may hold
// dead particles, so the loop stops at the count rather than the array size.
std::vector<const ParticleSystem::Particle*> allParticles(const ParticleSystem& s) {
  std::vector<const ParticleSystem::Particle*> all;
  for (int e = 0; e < s.emissions(); ++e)
    for (int i = 0; i < s.emission(e).particleCount; ++i) all.push_back(&s.emission(e).particles[i]);
  return all;
}

}  // namespace

TEST(ParticleSimulation, DelayPostponesEverythingAndTheStopTimeCountsFromIt) {
  Keys k = quiet();
  k = with(k, "systemMaxEmissions", "10");
  k = with(k, "systemRate", "CONSTANT 2");
  k = with(k, "systemStopTime", "CONSTANT 0.6");
  Ptr<ParticleSystem> s = system(k);
  s->setDelay(2.f);
  // Three steps of 0.5 s bring time to 1.5, still under the delay of 2, so nothing launches and
  // timeSinceRender keeps its initial -MAX_VALUE.
  for (int i = 0; i < 3; ++i) s->update(0.5f);
  EXPECT_EQ(s->time(), 1.5f);
  EXPECT_EQ(s->emissions(), 0);
  EXPECT_EQ(s->timeSinceRender(), -lang::Float::MAX_VALUE);

  s->update(0.5f);  // time 2: time - delay = 0 launches 2 * 0.5 = 1 emission
  EXPECT_EQ(s->emissions(), 1);
  s->update(0.5f);  // time - delay = 0.5 < 0.6
  EXPECT_EQ(s->emissions(), 2);
  s->update(0.5f);  // 1.0: stopped
  EXPECT_EQ(s->emissions(), 2);
  // Once the stop time has passed, the accumulator is emptied rather than kept, so a stopped
  // system holds no pending fraction.
  EXPECT_EQ(s->emissionAccumulator(), 0.f);
}

TEST(ParticleSimulation, AccumulatorsCollectFractionsAndAreCapped) {
  Keys k = quiet();
  k = with(k, "systemMaxEmissions", "3");
  k = with(k, "systemRate", "CONSTANT 4");
  Ptr<ParticleSystem> s = system(k);
  // Rate 4 times 0.1 s adds 0.4 per step: 0.4, then 0.8, then 1.2, which launches one emission and
  // keeps the fraction 0.2.
  const float expected[] = {0.4f, 0.8f, 0.2f};
  for (int i = 0; i < 3; ++i) {
    s->update(0.1f);
    EXPECT_NEAR(s->emissionAccumulator(), expected[i], 1e-6f) << i;
    EXPECT_EQ(s->emissions(), i == 2 ? 1 : 0) << i;
  }

  // A huge step launches at most the limits: 3 emissions of at most 8 particles.
  k = with(with(k, "systemRate", "CONSTANT 1e6"), "emissionRate", "CONSTANT 1e6");
  Ptr<ParticleSystem> big = system(k);
  // One step of 100 s adds 1e8 to each accumulator. The system accumulator is capped at its 3
  // emissions and each emission's at its 8 particles, so the step launches exactly those and
  // leaves nothing pending.
  big->update(100.f);
  EXPECT_EQ(big->emissions(), 3);
  EXPECT_EQ(big->particles(), 3 * 8);
  EXPECT_EQ(big->emissionAccumulator(), 0.f);
}

// Whatever the limits of a description (each at most 10922), one system holds at most MAX_PARTICLES
// particles and stores no more: each emission keeps its share when its own limit is more. Storage is what
// the emissions' arrays hold, live particles or not.
TEST(ParticleSimulation, SystemsHoldAtMostMaxParticles) {
  const int MAX = ParticleSystem::MAX_PARTICLES;
  // Rows whose emissions times particles is large expect MAX_PARTICLES divided by the emission
  // count, as integer division. The smaller rows, such as 2 x 5000 and 3 x 8, expect the
  // description's own particle limit.
  const struct {
    int emissions, particles, perEmission;
  } cases[] = {
      {10922, 10922, MAX / 10922}, {1200, 1200, MAX / 1200}, {2, 10922, MAX / 2},
      {1, 10922, 10922},           {2, 5000, 5000},          {3, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.emissions) + " x " + std::to_string(c.particles));
    Keys k = quiet();
    k = with(k, "systemMaxEmissions", std::to_string(c.emissions).c_str());
    k = with(k, "emissionMaxParticles", std::to_string(c.particles).c_str());
    k = with(k, "systemRate", "CONSTANT 1e9");
    k = with(k, "emissionRate", "CONSTANT 1e9");
    Ptr<ParticleSystem> s = system(k);
    EXPECT_EQ(s->emissionParticleLimit(), c.perEmission);
    // At a rate of 1e9, even the 0.001 s step fills every accumulator to its cap, so all emissions
    // and particles appear in the first update. The later steps check that counts and storage stay
    // put, and life times of 0 keep every particle alive.
    for (float dt : {0.001f, 0.1f, 0.1f}) {
      s->update(dt);
      ASSERT_EQ(s->emissions(), c.emissions);
      EXPECT_EQ(s->particles(), c.emissions * c.perEmission);
      // Storage is summed from the arrays' sizes, dead slots included, so the check bounds memory
      // and not only the live count.
      long long stored = 0;
      for (int e = 0; e < s->emissions(); ++e) stored += s->emission(e).particles.size();
      EXPECT_LE(stored, MAX);
    }
  }
}

TEST(ParticleSimulation, LimitPoliciesPickTheSlot) {
  using KillType = ParticleSystem::KillType;
  // Each row gives the ages of existing emissions, the limit and the policy. Below the limit, a
  // fresh slot past the last one is returned and count grows to max, here one more. At the limit,
  // NONE gives none. OLDEST gives the first of the greatest ages above 0, which is index 1 in the
  // third row, and none when every age is 0.
  struct {
    std::vector<float> ages;
    int max;
    KillType kill;
    int expected;  // the slot returned; -1 for none; ages.size() for a fresh slot
  } cases[] = {
      {{0.5f, 0.2f}, 3, KillType::NONE, 2},         {{0.5f, 0.2f}, 2, KillType::NONE, -1},
      {{0.2f, 0.7f, 0.7f}, 3, KillType::OLDEST, 1}, {{0.f, 0.f}, 2, KillType::OLDEST, -1},
      {{0.f, 0.3f}, 2, KillType::OLDEST, 1},        {{}, 0, KillType::RANDOM, -1},
  };
  for (const auto& c : cases) {
    lang::Array<ParticleSystem::Emission> list;
    for (float age : c.ages) {
      ParticleSystem::Emission e;
      e.age = age;
      list.add(e);
    }
    int count = int(c.ages.size());
    ParticleSystem::Emission* slot = ParticleSystem::getNew(list, count, c.max, c.kill);
    // The slot's index is its distance from the first element; a null slot is reported as -1.
    EXPECT_EQ(slot ? int(slot - &list[0]) : -1, c.expected);
    EXPECT_EQ(count, c.expected == int(c.ages.size()) ? c.max : int(c.ages.size()));
  }
  // Four default emissions at a limit of 4: RANDOM must always hand back one of them, never null
  // and never past the end.
  lang::Array<ParticleSystem::Emission> list(4);
  int count = 4;
  for (int i = 0; i < 50; ++i) {
    ParticleSystem::Emission* slot = ParticleSystem::getNew(list, count, 4, KillType::RANDOM);
    ASSERT_NE(slot, nullptr);
    EXPECT_LT(slot - &list[0], 4);
  }
}

TEST(ParticleSimulation, FullSystemsSkipOrRebirthEmissions) {
  Keys k = quiet();
  k = with(k, "systemMaxEmissions", "2");
  // A rate of 20 over a 0.1 s step makes two emissions due per step. Emission rate 0 keeps them
  // free of particles.
  k = with(k, "systemRate", "CONSTANT 20");
  k = with(k, "emissionRate", "CONSTANT 0");
  Ptr<ParticleSystem> none = system(k);
  Ptr<ParticleSystem> oldest = system(with(k, "systemLimitKill", "OLDEST"));
  for (auto& s : {none, oldest}) {
    s->update(0.1f);
    ASSERT_EQ(s->emissions(), 2);
    s->update(0.1f);  // two more due: NONE skips them, OLDEST rebirths both in place
    EXPECT_EQ(s->emissionAccumulator(), 0.f);
  }
  // NONE kept the first two emissions, aged 0.1 + 0.1 = 0.2. OLDEST restarted both in the second
  // step, which then aged them to 0.1.
  for (int e = 0; e < 2; ++e) {
    EXPECT_FLOAT_EQ(none->emission(e).age, 0.2f);
    EXPECT_FLOAT_EQ(oldest->emission(e).age, 0.1f);
  }
}

TEST(ParticleSimulation, DeathsByLifeTime) {
  Keys k = quiet();
  k = with(k, "systemMaxEmissions", "1");
  k = with(k, "emissionLifeTime", "CONSTANT 0.35");
  // Ten particles per second at 0.1 s steps is one birth per update. A particle is removed at the
  // first update that finds it at least 0.25 old, and the emission at the first that finds it at
  // least 0.35 old. The system rate of 1000 relaunches into the freed slot in that same update.
  k = with(k, "particleLifeTime", "CONSTANT 0.25");
  Ptr<ParticleSystem> s = system(k);
  s->update(0.1f);
  EXPECT_EQ(s->particles(), 1);
  s->update(0.1f);
  EXPECT_EQ(s->particles(), 2);
  s->update(0.1f);
  EXPECT_EQ(s->particles(), 3);
  s->update(0.1f);  // the first particle is 0.3 old: it dies before the fourth is born
  EXPECT_EQ(s->particles(), 3);
  s->update(0.1f);  // the emission is 0.4 old: it dies with its particles, and a new one takes its place
  ASSERT_EQ(s->emissions(), 1);
  EXPECT_FLOAT_EQ(s->emission(0).age, 0.1f);
  EXPECT_EQ(s->particles(), 1);
}

TEST(ParticleSimulation, ImmortalAndNegativeLifeTimesStayFinite) {
  Keys k = quiet();
  k = with(k, "textureAnimation", "LIFE");
  k = with(k, "textureFrames", "4");
  k = with(k, "textureFrameRate", "100");
  // The LIFE frame depends on the particle's life time, so a zero and a negative life time must
  // still yield finite size, alpha and colour, and frames in [0, 4).
  for (const char* life : {"CONSTANT 0", "CONSTANT -1"}) {
    Ptr<ParticleSystem> s = system(with(k, "particleLifeTime", life));
    // At ten births per second and 0.1 s steps, the cap of 8 is reached after eight of the thirty
    // steps.
    for (int i = 0; i < 30; ++i) s->update(0.1f);
    EXPECT_EQ(s->particles(), 8) << life;  // never removed by age
    for (const ParticleSystem::Particle* p : allParticles(*s)) {
      ASSERT_TRUE(std::isfinite(p->size) && std::isfinite(p->alpha) && std::isfinite(p->color.x)) << life;
      EXPECT_GE(p->frame, 0);
      EXPECT_LT(p->frame, 4);
      if (p->lifeTime == 0.f) {
        EXPECT_EQ(p->size, 0.3f);  // keeps its start values
        EXPECT_EQ(p->alpha, 1.f);
      } else {
        // Life time -1: the size moves by (start - end) = -0.6 per second.
        EXPECT_NEAR(p->size, 0.3f - 0.6f * p->age, 1e-4f);
      }
    }
  }
}

TEST(ParticleSimulation, TextureFrames) {
  Keys k = quiet();
  k = with(k, "emissionMaxParticles", "1");
  k = with(k, "textureFrames", "4");
  // Frame rate 0: every particle keeps its birth frame.
  Ptr<ParticleSystem> still = system(with(k, "textureAnimation", "LOOP"));
  // At frame rate 0, twenty steps cross no frame boundary, so the single particle stays on its
  // birth frame 0.
  for (int i = 0; i < 20; ++i) still->update(0.1f);
  EXPECT_EQ(still->emission(0).particles[0].frame, 0);

  // LIFE over a life of 1 s with a frame time of 0.25 s: recomputed only when a boundary is crossed.
  k = with(k, "textureFrameRate", "4");
  k = with(k, "particleLifeTime", "CONSTANT 1");
  Ptr<ParticleSystem> life = system(with(k, "textureAnimation", "LIFE"));
  life->update(0.1f);  // born and stepped from age 0
  // The model tracks the particle's age and frame beside the system, starting after the birth step
  // at age 0.1.
  float age = 0.1f;
  int frame = 0;
  for (int i = 0; i < 8; ++i) {
    // A step from age a crosses a 0.25 s boundary when fmod(a, 0.25) + 0.1 reaches 0.25, and the
    // frame is then taken from the age before the step. For example, at a = 0.7, 0.2 + 0.1
    // crosses, and the frame becomes int(4 × 0.7) = 2.
    if (!(0.25f > std::fmod(age, 0.25f) + 0.1f)) frame = int(4.f * age / 1.f);
    age += 0.1f;
    life->update(0.1f);
    ASSERT_EQ(life->emission(0).particles[0].frame, frame) << "age " << age;
  }
  // The model reached frame 2 or more and the system matched it every step, so an animation that
  // never advances cannot pass.
  EXPECT_GE(frame, 2);

  // LOOP steps one frame per boundary and wraps; RANDOM stays in range.
  Ptr<ParticleSystem> loop = system(with(with(k, "textureAnimation", "LOOP"), "particleLifeTime", "CONSTANT 0"));
  for (int i = 0; i < 11; ++i) loop->update(0.125f);  // a boundary every other step after birth
  // At 4 frames per second and 0.125 s steps, the ten steps after birth cross five boundaries, and
  // stepping five frames from frame 0 wraps to (0 + 5) mod 4 = 1.
  EXPECT_EQ(loop->emission(0).particles[0].frame, 1);
  Ptr<ParticleSystem> random = system(with(with(k, "textureAnimation", "RANDOM"), "textureFrames", "9"));
  // Nine frames with RANDOM: across 50 steps, every live particle's frame must stay within [0, 9).
  for (int i = 0; i < 50; ++i) {
    random->update(0.3f);
    for (const ParticleSystem::Particle* p : allParticles(*random)) ASSERT_TRUE(p->frame >= 0 && p->frame < 9);
  }
}

TEST(ParticleSimulation, FrameTable) {
  struct {
    int frames;
    float size;
    int frame;
    float u, v;
  } cases[] = {{1, 1.f, 0, 0.f, 0.f},
               {4, 0.5f, 3, 0.5f, 0.5f},
               {9, 1.f / 3, 5, 2.f / 3, 1.f / 3},
               {16, 0.25f, 6, 0.5f, 0.25f},
               {25, 0.2f, 24, 0.8f, 0.8f}};
  // The frames form a square grid of side √frames, with frameSize = 1 / side. Frame f sits at u =
  // (f mod side) × size and v = (f div side) × size, so with 9 frames, frame 5 is column 2, row 1,
  // giving (2/3, 1/3).
  for (const auto& c : cases) {
    Ptr<ParticleSystem> s = system(with(quiet(), "textureFrames", std::to_string(c.frames).c_str()));
    const Description& d = *s->description();
    EXPECT_FLOAT_EQ(d.frameSize, c.size) << c.frames;
    // Two coordinates per frame, u then v, so frame f starts at index 2f.
    ASSERT_EQ(d.frameCoordinates.size(), 2 * c.frames);
    EXPECT_FLOAT_EQ(d.frameCoordinates[2 * c.frame], c.u) << c.frames;
    EXPECT_FLOAT_EQ(d.frameCoordinates[2 * c.frame + 1], c.v) << c.frames;
  }
  const int log2[][2] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {4, 2}, {9, 3}, {16, 4}, {25, 4}, {36, 5}};
  // log2i rounds down: 16 and 25 give 4, 36 gives 5, and anything up to 1, negatives included,
  // gives 0.
  for (const auto& l : log2) EXPECT_EQ(ParticleSystem::log2i(l[0]), l[1]) << l[0];
}

TEST(ParticleSimulation, ParticlesLiveInWorldSpace) {
  Keys k = quiet();
  k = with(k, "emissionPosition", "POINT 1 0 0");
  k = with(k, "particleStartPosition", "POINT 0 1 0");
  k = with(k, "particleStartVelocity", "POINT 2 0 0");
  k = with(k, "wind", "0 0 1");
  k = with(k, "emissionMaxParticles", "1");
  Ptr<hgr::Node> parent = new hgr::Node();
  Ptr<ParticleSystem> s = system(k);
  s->linkTo(parent);
  // The parent makes a quarter turn about z, taking (x, y, z) to (-y, x, z), and moves by (10, 0,
  // 0).
  parent->setTransform(float3x4(float3x3(float3(0, 0, 1), lang::Math::PI / 2), float3(10, 0, 0)));
  s->setParentVelocity(float3(0, 0, 5));
  s->update(0.5f);

  // Born at W(start + pivot) = W(1, 1, 0) = (9, 1, 0) with velocity W.rotate((2, 0, 0) + wind) + parent
  // = (0, 2, 1) + (0, 0, 5), then stepped by 0.5 s.
  const ParticleSystem::Particle& p = s->emission(0).particles[0];
  // After the 0.5 s step the position is (9, 1, 0) + 0.5 × (0, 2, 6) = (9, 2, 3). Gravity is 0, so
  // the velocity is still (0, 2, 6).
  EXPECT_NEAR(p.velocity.x, 0.f, 1e-5f);
  EXPECT_NEAR(p.velocity.y, 2.f, 1e-5f);
  EXPECT_NEAR(p.velocity.z, 6.f, 1e-5f);
  EXPECT_NEAR(p.position.x, 9.f, 1e-5f);
  EXPECT_NEAR(p.position.y, 2.f, 1e-5f);
  EXPECT_NEAR(p.position.z, 3.f, 1e-5f);
  const float3x3 basis = p.basis;

  // Moving the node and turning the user normal leave the living particle alone.
  parent->setPosition(float3(-100, 0, 0));
  s->setUserNormal(float3(1, 0, 0));
  s->update(0.5f);
  EXPECT_NEAR(s->emission(0).particles[0].position.x, 9.f, 1e-5f);
  EXPECT_EQ(s->emission(0).particles[0].basis, basis);
  EXPECT_TRUE(s->isBoundBoxWorld());
  // The world bound pads each position by the particle size 0.3, which a life time of 0 keeps at
  // its start value.
  EXPECT_NEAR(s->boundBoxMin().x, 9.f - 0.3f, 1e-5f);
  EXPECT_NEAR(s->boundBoxMax().z, 3.f + 1.f * 3 + 0.3f, 1e-5f);  // z moved by 6 * 0.5 more
}

TEST(ParticleSimulation, EmptyUpdateStoresTheEmptyBound) {
  // Rate 0 launches no emission, so the update runs with nothing to bound.
  Ptr<ParticleSystem> s = system(with(quiet(), "systemRate", "CONSTANT 0"));
  s->update(0.1f);
  EXPECT_EQ(s->particles(), 0);
  EXPECT_TRUE(s->isBoundBoxWorld());
  // With no particles the stored bound is inverted, min at +1e10 and max at -1e10, so the first
  // real point would replace both.
  EXPECT_EQ(s->boundBoxMin(), float3(1e10f, 1e10f, 1e10f));
  EXPECT_EQ(s->boundBoxMax(), float3(-1e10f, -1e10f, -1e10f));
}

TEST(ParticleSimulation, CopiesShareTheDescriptionAndStartEmpty) {
  Ptr<ParticleSystem> s = system(quiet());
  s->setName("fire");
  s->setDelay(0.5f);
  s->setParentVelocity(float3(1, 2, 3));
  s->setUserNormal(float3(1, 0, 0));
  // Updating 1 s against a 0.5 s delay gives the original live particles, so the copy's count of 0
  // shows particles are not carried over.
  s->update(1.f);
  ASSERT_GT(s->particles(), 0);

  Ptr<hgr::Node> copyNode = s->clone();
  // The class id is checked before the static_cast, which would otherwise reinterpret another node
  // type.
  ASSERT_EQ(copyNode->classId(), hgr::Node::PARTICLESYSTEM_CLASS);
  auto* copy = static_cast<ParticleSystem*>(copyNode.ptr());
  // Pointers are compared: the copy holds the very same description object.
  EXPECT_EQ(copy->description(), s->description());
  EXPECT_EQ(copy->name(), "fire");
  EXPECT_EQ(copy->particles(), 0);
  EXPECT_EQ(copy->time(), 0.f);
  EXPECT_EQ(copy->delay(), 0.5f);
  EXPECT_EQ(copy->parentVelocity(), float3(1, 2, 3));
  // The user normal set before cloning is the basis's third column, and the copy keeps it.
  EXPECT_EQ(copy->userBasis(), s->userBasis());
  EXPECT_EQ(copy->userBasis().getColumn(2), float3(1, 0, 0));

  s->restart();  // back to the description's normal (0, 0, 1)
  EXPECT_EQ(s->userBasis().getColumn(2), float3(0, 0, 1));
  EXPECT_EQ(s->particles(), 0);
  // Restart redraws the stop and life times from the description's constant domains, -1 and 10 in
  // quiet().
  EXPECT_EQ(s->stopTime(), -1.f);
  EXPECT_EQ(s->lifeTime(), 10.f);
}

TEST(ParticleSimulation, NeverDrawnSystemsNeverFreeze) {
  Ptr<ParticleSystem> s = system(with(quiet(), "particleUpdateAlways", "false"));
  for (int i = 0; i < 30; ++i) s->update(0.1f);
  // With no render call at all, updates still move particles: 30 steps of 0.1 s fill the 8 slots
  // and age the first particle to 3 s.
  EXPECT_EQ(s->particles(), 8);
  EXPECT_NEAR(s->emission(0).particles[0].age, 3.f, 1e-4f);
}

// The run of a system whose emissions and particles draw random numbers, against a model of the rules kept
// here: the same rand() sequence drawn in the rules' order, the counts after every update, and the final
// positions and bound.
TEST(ParticleSimulation, SeededRunFollowsTheRules) {
  Keys k = quiet();
  k = with(k, "systemMaxEmissions", "3");
  k = with(k, "systemRate", "CONSTANT 7");
  k = with(k, "systemStopTime", "CONSTANT 0.5");
  k = with(k, "emissionMaxParticles", "12");
  k = with(k, "emissionRate", "RANGE 20 45");
  k = with(k, "emissionStopTime", "CONSTANT 1");
  k = with(k, "emissionPosition", "BOX -1 -1 -1 1 1 1");
  k = with(k, "particleLifeTime", "RANGE 0.2 0.45");
  k = with(k, "particleStartVelocity", "BOX -2 0 -2 2 4 2");
  k = with(k, "particleStartPosition", "POINT 0 0.5 0");
  k = with(k, "particleStartSize", "CONSTANT 0.25");
  k = with(k, "particleEndSize", "CONSTANT 0.25");
  k = with(k, "gravity", "-10");
  k = with(k, "wind", "0.5 0 0");
  k = with(k, "emissionLimitKill", "OLDEST");
  Ptr<ParticleSystem> s = system(k);
  Ptr<hgr::Node> parent = new hgr::Node();
  s->linkTo(parent);
  // The parent rotates 0.5 radians about y and moves by (3, 0, -2); the model applies the same
  // matrix to its births.
  const float3x4 world(float3x3(float3(0, 1, 0), 0.5f), float3(3, 0, -2));
  parent->setTransform(world);

  const unsigned seed = 20240611;
  // The sequence is recorded once, then the generator is reseeded before the run, so the system
  // draws the same numbers the model reads from draws.
  srand(seed);
  std::vector<int> draws(20000);
  for (int& d : draws) d = rand();
  size_t next = 0;
  // rand() times 2^-31, as a float: the uniform number behind every domain sample.
  auto u = [&] { return float(double(draws[next++]) * (1.0 / 2147483648.0)); };
  auto range = [&](float a, float b) { return a + (b - a) * u(); };
  auto box = [&](float3 a, float3 b) {
    // The three coordinates are drawn in separate statements so x, y and z take consecutive
    // numbers in that order; as arguments of one call their order would be unspecified.
    const float x = range(a.x, b.x), y = range(a.y, b.y), z = range(a.z, b.z);
    return float3(x, y, z);
  };

  // P and E mirror a particle and an emission: ages, the drawn life time, world-space velocity and
  // position, and each emission's pivot and particle accumulator.
  struct P {
    float age, life;
    float3 velocity, position;
  };
  struct E {
    float age, accumulator;
    float3 pivot;
    std::vector<P> particles;
  };
  std::vector<E> emissions;
  float time = 0.f, accumulator = 0.f;
  // Counts OLDEST rebirths, so the run can prove it reached the full-emission path.
  int rebirths = 0;
  const float dt = 1.f / 30;

  srand(seed);
  for (int step = 0; step < 40; ++step) {
    s->update(dt);

    // The model advances time before deciding launches, so the system stop time of 0.5 is compared
    // with the time at the end of the step.
    time += dt;
    // Deaths: the last live particle moves into the hole, as in the system, so the indices stay comparable.
    for (E& e : emissions)
      for (size_t i = 0; i < e.particles.size();) {
        const P& p = e.particles[i];
        // A life time of 0 or below never expires; otherwise a particle dies at the first update
        // that finds its age at least its life, before anything is born.
        if (p.life > 0 && p.life <= p.age) {
          std::swap(e.particles[i], e.particles.back());
          e.particles.pop_back();
        } else {
          ++i;
        }
      }
    if (time < 0.5f) {
      // 7 × 1/30 ≈ 0.233 per step, capped at the 3 emissions. A launch past the third is dropped,
      // but its unit is still spent, as NONE does.
      accumulator = std::min(accumulator + 7.f * dt, 3.f);
      for (; accumulator >= 1.f; accumulator -= 1.f)
        if (emissions.size() < 3) emissions.push_back(E{0.f, 0.f, box(float3(-1, -1, -1), float3(1, 1, 1)), {}});
    }
    for (E& e : emissions) {
      e.age += dt;
      // An emission launched this step is aged here too, so it starts at age dt. Emissions emit
      // only while younger than their stop time of 1 s, and the model never removes one.
      if (e.age < 1.f) {
        // Each emitting emission draws a fresh rate from 20 to 45 on every step, whether or not a
        // particle is born, and its accumulator is capped at its 12 particles.
        e.accumulator = std::min(e.accumulator + range(20, 45) * dt, 12.f);
        for (; e.accumulator >= 1.f; e.accumulator -= 1.f) {
          P* slot = nullptr;
          if (e.particles.size() < 12) {
            e.particles.emplace_back();
            slot = &e.particles.back();
          } else {  // OLDEST: the first of the greatest ages above 0
            float oldest = 0.f;
            for (P& p : e.particles)
              if (p.age > oldest) {
                oldest = p.age;
                slot = &p;
              }
            if (slot) ++rebirths;
          }
          // When every particle has age 0, no slot exists; continue still runs the loop's
          // decrement, so the unit is spent without drawing numbers.
          if (!slot) continue;
          slot->age = 0.f;
          // A birth draws the life time before the three velocity numbers, and the system must
          // follow the same order for the sequences to line up.
          slot->life = range(0.2f, 0.45f);
          // Wind is added before the rotation, and this run has no parent velocity; the start
          // position and pivot are transformed as one point.
          slot->velocity = world.rotate(box(float3(-2, 0, -2), float3(2, 4, 2)) + float3(0.5f, 0, 0));
          slot->position = world.transform(float3(0, 0.5f, 0) + e.pivot);
        }
      }
      for (P& p : e.particles) {
        // Gravity changes the velocity before the velocity moves the position, and newborn
        // particles take this step too, so they end it at age dt.
        p.velocity.y += dt * -10.f;
        p.position += p.velocity * dt;
        p.age += dt;
      }
    }

    // Counts per emission are compared after every step, so a divergence is reported at the step
    // where it happens.
    ASSERT_EQ(s->emissions(), int(emissions.size())) << "step " << step;
    for (size_t e = 0; e < emissions.size(); ++e)
      ASSERT_EQ(s->emission(int(e)).particleCount, int(emissions[e].particles.size())) << "step " << step;
  }
  // After reseeding, the system's draws and this call consume the sequence in order, so this call
  // returns draws[next] when the system drew exactly as many numbers as the model read.
  EXPECT_EQ(rand(), draws[next]) << "the system drew " << next << " numbers in the run, as the model did";
  EXPECT_GT(rebirths, 0) << "the run should fill an emission";

  // The expected bound starts inverted, as for an empty system, and grows by the size 0.25 around
  // each live position, since start and end size are equal.
  float3 low(1e10f, 1e10f, 1e10f), high(-1e10f, -1e10f, -1e10f);
  for (size_t e = 0; e < emissions.size(); ++e) {
    for (size_t i = 0; i < emissions[e].particles.size(); ++i) {
      const P& want = emissions[e].particles[i];
      const ParticleSystem::Particle& got = s->emission(int(e)).particles[int(i)];
      // Particles are compared index by index, which holds because deaths in both move the last
      // particle into the hole.
      EXPECT_NEAR(got.age, want.age, 1e-5f);
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(got.position[axis], want.position[axis], 1e-4f) << e << "/" << i << " axis " << axis;
        low[axis] = std::min(low[axis], want.position[axis] - 0.25f);
        high[axis] = std::max(high[axis], want.position[axis] + 0.25f);
      }
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(s->boundBoxMin()[axis], low[axis], 1e-4f);
    EXPECT_NEAR(s->boundBoxMax()[axis], high[axis], 1e-4f);
  }
}
