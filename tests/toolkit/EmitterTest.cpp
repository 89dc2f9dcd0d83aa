// The domain emitter: domains read from effect-file tables, emission counts, limits and kill types, the motion of
// the emitter and its particles against positions worked out here, frames, drawing, and the hostile cases (no
// sprites, life times of 0 or less, limits that are not numbers).
#include <game/DomainEmitterEmitter.h>
#include <game/DomainParticleEmitter.h>
#include <game/Emitter.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <math/Domain.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EmitterTestSupport.h"
#include "ToolkitTestSupport.h"

using game::DomainParticleEmitter;
using game::Emitter;
using game::Particle;
using lang::Ptr;
using toolkittest::EmitterSprites;
using toolkittest::loadEmitter;
using toolkittest::message;
using toolkittest::uniform;

namespace {

// Turns the degree values of effect files into the radians that particle rotations and draw angles
// are compared in: 90 * DEG is pi / 2. The emitter's own rotation is read back in degrees, as the
// 27 further down shows.
const double DEG = 3.14159265358979323846 / 180.0;

// --- Domain tables --------------------------------------------------------------------------------------------

// Reads the domain written as a Lua list into a domain; the message of a refusal, or "" on success.
std::string readDomain(const std::string& list, math::Domain& domain, bool* found = nullptr) {
  // Each call gets its own Lua state, so no case sees a global that another case left behind.
  lua::LuaState state;
  lua::LuaTable table(&state);
  // Binds the list to the key d; compiling into the table makes d a field of it, and getDomain
  // then reads it from there.
  const std::string text = "d = " + list;
  state.compile(text.data(), int(text.size()), "domain", &table);
  try {
    // The file name is only carried into refusal messages, which the cases below expect word for
    // word.
    const bool read = Emitter::getDomain("fx/sparks.lua", table, "d", domain);
    // found is written only when nothing is thrown, so after a refusal it keeps the value the
    // caller gave it.
    if (found) *found = read;
  } catch (const lang::Exception& e) {
    // A refusal comes back as its message text, so a case can compare it against a string.
    return message(e);
  }
  return "";
}

// Each case names a type and the parameters the domain must hold afterwards; the count of numbers
// in each list is the one that type accepts.
TEST(EmitterDomainTest, EveryTypeTakesItsNumbersInOrder) {
  struct Case {
    const char* list;
    math::Domain::DomainType type;
    std::vector<float> parameters;
  };
  // Worked for the triangle: corner (1, 2, 3), edges (5, 7, 9) - (1, 2, 3) = (4, 5, 6) and (0, 0,
  // 0) - (1, 2, 3) = (-1, -2, -3). TRIANGLE_2D likewise gives (3, 4) and (-1, -2) from (1, 2), (4,
  // 6) and (0, 0). The string '0x10' is read as 16.
  const Case cases[] = {
      {"{'CONSTANT', 2.5}", math::Domain::CONSTANT, {2.5f}},
      {"{'RANGE', -1, 3}", math::Domain::RANGE, {-1, 3}},
      {"{'POINT', 1, 2, 3}", math::Domain::POINT, {1, 2, 3}},
      {"{'SPHERE', 1, 2, 3, 4, 5}", math::Domain::SPHERE, {1, 2, 3, 4, 5}},
      {"{'LINE', 1, 2, 3, 4, 5, 6}", math::Domain::LINE, {1, 2, 3, 4, 5, 6}},
      {"{'BOX', 1, 2, 3, 4, 5, 6}", math::Domain::BOX, {1, 2, 3, 4, 5, 6}},
      {"{'CYLINDER', 1, 2, 3, 4, 5, 6, 7, 8}", math::Domain::CYLINDER, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"{'DISK', 1, 2, 3, 4, 5, 6, 7, 8}", math::Domain::DISK, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"{'RECTANGLE', 1, 2, 3, 4, 5, 6, 7, 8, 9}", math::Domain::RECTANGLE, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // A triangle is kept as a corner and the two edges from it.
      {"{'TRIANGLE', 1, 2, 3, 5, 7, 9, 0, 0, 0}", math::Domain::TRIANGLE, {1, 2, 3, 4, 5, 6, -1, -2, -3}},
      {"{'POINT_2D', 1, 2}", math::Domain::POINT_2D, {1, 2}},
      {"{'CIRCLE_2D', 1, 2, 3, 4}", math::Domain::CIRCLE_2D, {1, 2, 3, 4}},
      {"{'LINE_2D', 1, 2, 3, 4}", math::Domain::LINE_2D, {1, 2, 3, 4}},
      {"{'BOX_2D', 1, 2, 3, 4}", math::Domain::BOX_2D, {1, 2, 3, 4}},
      {"{'RECTANGLE_2D', 1, 2, 3, 4, 5, 6}", math::Domain::RECTANGLE_2D, {1, 2, 3, 4, 5, 6}},
      {"{'TRIANGLE_2D', 1, 2, 4, 6, 0, 0}", math::Domain::TRIANGLE_2D, {1, 2, 3, 4, -1, -2}},
      // Numeric strings count as numbers.
      {"{'RANGE', '1', '0x10'}", math::Domain::RANGE, {1, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    math::Domain domain;
    bool found = false;
    ASSERT_EQ(readDomain(c.list, domain, &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(domain.type(), c.type);
    // Only as many parameters as the case lists are checked, so the unused slots of a domain are
    // left untested.
    for (size_t i = 0; i < c.parameters.size(); ++i) EXPECT_EQ(domain.getParameter(int(i)), c.parameters[i]) << i;
  }
}

// Every refusal names the file and the key d, so the table at fault can be found.
TEST(EmitterDomainTest, MalformedTablesAreRefusedWithTheFileAndKey) {
  // One message covers too few numbers, too many, and values that are not numbers: the string 'x'
  // and the boolean true are not counted, unlike the numeric strings of the test above.
  const char* const expectsTwo = "Invalid value in \"fx/sparks.lua\": Domain d type RANGE expects 2 number parameters";
  struct Case {
    std::string list;
    std::string message;
  };
  // Type names match case-sensitively, so 'range' fails, and even NONE is refused. A number in
  // first place is reported as the text of its value, while a table in first place gets the
  // message about the type name.
  const Case cases[] = {
      {"{}", "Invalid value in \"fx/sparks.lua\": Domain d definition table should start with domain type name"},
      {"{{}, 1}", "Invalid value in \"fx/sparks.lua\": Domain d definition table should start with domain type name"},
      {"{'range', 1, 2}", "Invalid domain type (domain was d and type range) in \"fx/sparks.lua\""},
      {"{'NONE'}", "Invalid domain type (domain was d and type NONE) in \"fx/sparks.lua\""},
      {"{5, 1}", "Invalid domain type (domain was d and type 5) in \"fx/sparks.lua\""},
      {"{'RANGE', 1}", expectsTwo},
      {"{'RANGE', 1, 2, 3}", expectsTwo},
      {"{'RANGE', 1, 'x'}", expectsTwo},
      {"{'RANGE', 1, true}", expectsTwo},
      {"{'TRIANGLE_2D', 1, 2, 3}",
       "Invalid value in \"fx/sparks.lua\": Domain d type TRIANGLE_2D expects 6 number parameters"},
      // The type text is cut to 63 bytes before it is looked up.
      {"{'" + std::string(70, 'X') + "'}",
       "Invalid domain type (domain was d and type " + std::string(63, 'X') + ") in \"fx/sparks.lua\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    math::Domain domain;
    // Gives the domain a prior value; these cases check only the message.
    domain.setConstant(9);
    EXPECT_EQ(readDomain(c.list, domain), c.message);
  }
}

// A key whose value is no table is not an error: getDomain returns false and leaves the domain as
// it was, here the range set just before.
TEST(EmitterDomainTest, AFieldThatIsNoTableLeavesTheDomain) {
  // Even the bare string 'CONSTANT' counts as no table.
  for (const char* value : {"nil", "5", "'CONSTANT'", "true"}) {
    math::Domain domain;
    domain.setRange(1, 2);
    bool found = true;
    EXPECT_EQ(readDomain(value, domain, &found), "");
    EXPECT_FALSE(found) << value;
    EXPECT_EQ(domain.type(), math::Domain::RANGE) << value;
  }
}

// Both words are read from the same key. Text that matches neither list gives NONE for the kill
// type and LOOP for the animation. Matching is exact, so 'oldest' and '' fall back too, and RANDOM
// is a word of both lists.
TEST(EmitterDomainTest, KillAndAnimationWordsAreExact) {
  lua::LuaState state;
  lua::LuaTable t(&state);
  const struct {
    const char* word;
    Emitter::KillType kill;
    Emitter::AnimType anim;
  } cases[] = {
      {"NONE", Emitter::KillType::NONE, Emitter::AnimType::LOOP},
      {"OLDEST", Emitter::KillType::OLDEST, Emitter::AnimType::LOOP},
      {"RANDOM", Emitter::KillType::RANDOM, Emitter::AnimType::RANDOM},
      {"LOOP", Emitter::KillType::NONE, Emitter::AnimType::LOOP},
      {"LIFE", Emitter::KillType::NONE, Emitter::AnimType::LIFE},
      {"oldest", Emitter::KillType::NONE, Emitter::AnimType::LOOP},
      {"", Emitter::KillType::NONE, Emitter::AnimType::LOOP},
  };
  for (const auto& c : cases) {
    // The key is overwritten each round, so every case reads its own word.
    t.setString("k", c.word);
    EXPECT_EQ(Emitter::getKillType(t, "k"), c.kill) << c.word;
    EXPECT_EQ(Emitter::getAnimType(t, "k"), c.anim) << c.word;
  }
}

// --- Loading ----------------------------------------------------------------------------------------------------

TEST(EmitterLoadTest, DefaultsEmitNothingAndLiveForEver) {
  // An empty description, so every field keeps its default.
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> emitter = loadEmitter("", &sprites.provider);
  EXPECT_STREQ(emitter->type(), "DomainParticleEmitter");
  // When no word is given the animation defaults to LIFE, yet unknown text gives LOOP, as the next
  // test shows.
  EXPECT_EQ(emitter->getDesc().spriteAnimation, Emitter::AnimType::LIFE);
  EXPECT_EQ(emitter->getDesc().emissionLimitKill, Emitter::KillType::NONE);
  // 100 updates of 0.5 s run the clock to 50 s. With no emission rate nothing is born, and the
  // emitter never dies.
  for (int i = 0; i < 100; ++i) emitter->update(0.5f);
  EXPECT_TRUE(emitter->isAlive());
  EXPECT_EQ(emitter->getParticles().size(), 0);
  EXPECT_FLOAT_EQ(emitter->getTime(), 50.f);
  emitter->render(sprites.context);
  // With no particles, render makes no draw call.
  EXPECT_TRUE(sprites.context->calls.empty());
}

// Values that are not strings are still taken where a word is expected: shaderName 7 is stored as
// the text "7". A sprite name may also appear more than once in the list.
TEST(EmitterLoadTest, WordsSpritesAndShaderName) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> emitter = loadEmitter(
      "emissionLimitKill = 'OLDEST'; spriteAnimation = 'RANDOM'; shaderName = 7\n"
      "sprites = { 'C', 'A', 'C', false, 'B' }",
      &sprites.provider);
  const DomainParticleEmitter::Desc& desc = emitter->getDesc();
  EXPECT_EQ(desc.emissionLimitKill, Emitter::KillType::OLDEST);
  EXPECT_EQ(desc.spriteAnimation, Emitter::AnimType::RANDOM);
  EXPECT_EQ(desc.shaderName, "7");
  // The list stops at its first element that is neither a string nor a number.
  ASSERT_EQ(desc.sprites.size(), 3);
  // A repeated name gives the same sprite pointer again, and 'B', which comes after false, is
  // never looked up.
  EXPECT_EQ(desc.sprites[0].ptr(), sprites.sheet->getSprite("C"));
  EXPECT_EQ(desc.sprites[1].ptr(), sprites.sheet->getSprite("A"));
  EXPECT_EQ(desc.sprites[2].ptr(), sprites.sheet->getSprite("C"));

  // Words of other types keep the defaults; other texts give NONE and LOOP.
  emitter = loadEmitter("emissionLimitKill = {}; spriteAnimation = true", &sprites.provider);
  EXPECT_EQ(emitter->getDesc().emissionLimitKill, Emitter::KillType::NONE);
  EXPECT_EQ(emitter->getDesc().spriteAnimation, Emitter::AnimType::LIFE);
  // 'ALL' is no kill word and 'PINGPONG' no animation word; the animation then falls back to LOOP,
  // not to its LIFE default.
  emitter = loadEmitter("emissionLimitKill = 'ALL'; spriteAnimation = 'PINGPONG'", &sprites.provider);
  EXPECT_EQ(emitter->getDesc().spriteAnimation, Emitter::AnimType::LOOP);
}

// Sprites are looked up by name in list order, and the first failure is the one reported.
TEST(EmitterLoadTest, UnknownSpritesAndMissingProvidersAreRefused) {
  EmitterSprites sprites;
  try {
    // 'A' is found, so the message names 'NOPE'.
    loadEmitter("sprites = { 'A', 'NOPE' }", &sprites.provider);
    FAIL() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Sprite not found: NOPE");
  }
  try {
    // With no provider the very first name fails, with the same message as for an unknown sprite.
    loadEmitter("sprites = { 'A' }", nullptr);
    FAIL() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Sprite not found: A");
  }
  // Without sprites no provider is needed.
  EXPECT_NO_THROW(loadEmitter("emissionRate = {'CONSTANT', 1}", nullptr));
}

// The sheet and its provider go out of scope at the end of the block, but the emitter's references
// to its sprites keep them usable for drawing.
TEST(EmitterLoadTest, HeldSpritesOutliveTheirSheet) {
  // The recording context stores each draw as a call for the checks below.
  Ptr<toolkittest::RecordingContext> context = new toolkittest::RecordingContext();
  Ptr<DomainParticleEmitter> emitter;
  {
    Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context->createImage(64, 64, 0, gr::SurfaceFormat(), nullptr));
    sheet->createSprite("B", 8, 0, 10, 10, 0, 0);
    toolkittest::SheetProvider provider(sheet);
    emitter = loadEmitter("sprites = {'B'}; emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 5}",
                          &provider);
  }
  // Rate 10 over 0.1 s owes one particle, so exactly one draw follows; its width of 10 shows that
  // sprite B was drawn.
  emitter->update(0.1f);
  emitter->render(context);
  ASSERT_EQ(context->calls.size(), 1u);
  EXPECT_EQ(context->calls[0].w, 10.f);
}

// --- Emission against positions worked out here -------------------------------------------------------------------

// Three updates of 0.1 s of an emitter that emits one particle per update (rate 10, limit 100, particle life
// 10 s) with one field changed per case. The particle born in update k (1..3) is moved 4 - k times.
const float DT = 0.1f;
const int UPDATES = 3;
// Rate 10 times DT 0.1 owes exactly one particle per update. The limit of 100 and the life of 10 s
// are never reached in 0.3 s, so every particle stays.
const char* const BASE =
    "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 100};"
    "particleLifeTime = {'CONSTANT', 10};";
// Reseeded before the updates of each case, so a check can replay the same rand() draws that the
// emitter made.
const unsigned SEED = 20240607;

// An expected position, held in doubles and compared within 1e-4.
struct Near {
  double x, y;
};

void expectPositions(const DomainParticleEmitter& e, const std::vector<Near>& expected) {
  // The count must match before positions are compared, so a short list fails at once instead of
  // reading past its end.
  ASSERT_EQ(e.getParticles().size(), int(expected.size()));
  // Particles are compared by index, which relies on them staying in birth order.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(e.getParticles()[int(i)].position.x, expected[i].x, 1e-4) << "particle " << i;
    EXPECT_NEAR(e.getParticles()[int(i)].position.y, expected[i].y, 1e-4) << "particle " << i;
  }
}

// Each particle's value against f(moves).
void expectEach(const DomainParticleEmitter& e, float Particle::*field, const std::function<double(int)>& f) {
  // Particle i was born in update i + 1, so f gets UPDATES - i: particle 0 has been moved 3 times,
  // particle 2 once.
  ASSERT_EQ(e.getParticles().size(), UPDATES);
  for (int i = 0; i < UPDATES; ++i) {
    EXPECT_NEAR(e.getParticles()[i].*field, f(UPDATES - i), 1e-5) << "particle " << i;
  }
}

// The origin for every particle of a count.
std::vector<Near> origins(int n) { return std::vector<Near>(size_t(n), Near{0, 0}); }

// Moves a particle born at p with velocity v under the per-second gravity g m times.
Near moved(Near p, Near v, Near g, int m) {
  // In each step the velocity takes the gravity first, and the position then moves by the new
  // velocity. Worked for g = (0, 100): after one step v.y = 10 and p.y = 1; after two, 20 and 3;
  // after three, 30 and 6.
  for (int i = 0; i < m; ++i) {
    v.x += g.x * DT;
    v.y += g.y * DT;
    p.x += v.x * DT;
    p.y += v.y * DT;
  }
  return p;
}

// Each case adds one field to BASE, runs three updates of DT and checks what that field alone
// changes.
TEST(EmitterEmissionTest, EachDomainOfTheDescription) {
  struct Case {
    const char* key;
    std::string fields;
    std::function<void(const DomainParticleEmitter&)> check;
  };
  // Cases without a worked check of their own: a limit of 2 drops the third particle owed.
  // Emission that starts at 0.15 s leaves the first update idle and emits in the other two.
  // Stopping at 0.15 s lets only the first update emit. All these particles stay at the origin,
  // since nothing moves them.
  const std::vector<Case> cases = {
      {"emissionRate", "emissionRate = {'RANGE', 0, 20}",
       [](const DomainParticleEmitter& e) {
         // One rate sample per update; whole particles owed are emitted.
         std::srand(SEED);
         // owed and count replay the emitter's counter: one draw of the rate per update, scaled to
         // 0..20, times DT.
         float owed = 0;
         int count = 0;
         for (int i = 0; i < UPDATES; ++i) {
           // The replay holds only if the rate is the emitter's only random draw in these updates.
           owed += float(20 * uniform()) * DT;
           while (owed >= 1) ++count, owed -= 1;
         }
         EXPECT_EQ(e.getParticles().size(), count);
         // What is left below one after the third update must equal the emitter's counter.
         EXPECT_NEAR(e.getEmissionCounter(), owed, 1e-5);
         expectPositions(e, origins(count));
       }},
      {"emissionMaxParticles", "emissionMaxParticles = {'CONSTANT', 2}",
       [](const DomainParticleEmitter& e) { expectPositions(e, origins(2)); }},
      {"emissionStartTime", "emissionStartTime = {'CONSTANT', 0.15}",
       [](const DomainParticleEmitter& e) { expectPositions(e, origins(2)); }},
      {"emissionStopTime", "emissionStopTime = {'CONSTANT', 0.15}",
       [](const DomainParticleEmitter& e) { expectPositions(e, origins(1)); }},
      {"emissionLifeTime", "emissionLifeTime = {'CONSTANT', 0.25}",
       [](const DomainParticleEmitter& e) {
         // The emitter life of 0.25 s ends within the third update, so the emitter is dead and
         // that update emits nothing, leaving two particles.
         EXPECT_FALSE(e.isAlive());
         expectPositions(e, origins(2));
       }},
      {"emissionPosition", "emissionPosition = {'POINT_2D', 5, 7}",
       [](const DomainParticleEmitter& e) { expectPositions(e, {{5, 7}, {5, 7}, {5, 7}}); }},
      // The emitter moves before it emits; its particles get none of its motion (factor 0).
      {"emissionVelocity", "emissionVelocity = {'POINT_2D', 10, 0}",
       [](const DomainParticleEmitter& e) {
         // The emitter moves 1 pixel per update before it emits, so particle k is born at (k, 0).
         // With factor 0 and no particle velocity, it stays there.
         expectPositions(e, {{1, 0}, {2, 0}, {3, 0}});
         EXPECT_NEAR(e.getPosition().x, 3, 1e-5);
       }},
      {"emissionRotation", "emissionRotation = {'CONSTANT', 90}; particleStartPosition = {'POINT_2D', 10, 0}",
       [](const DomainParticleEmitter& e) {
         // The offset (10, 0) turned by 90 degrees lands at (0, 10), and each particle takes the
         // emitter's rotation as its own, in radians.
         expectPositions(e, {{0, 10}, {0, 10}, {0, 10}});
         EXPECT_NEAR(e.getParticles()[0].rotation, 90 * DEG, 1e-6);
       }},
      // 90 degrees per second turn the emitter 9 degrees per update before it emits; a particle 10 pixels out
      // gets the tangential velocity 10 * pi / 2.
      {"emissionRotationSpeed",
       "emissionRotationSpeed = {'CONSTANT', 90}; particleStartPosition = {'POINT_2D', 10, 0};"
       "emissionVelocityFactor = {'CONSTANT', 1}",
       [](const DomainParticleEmitter& e) {
         std::vector<Near> expected;
         for (int k = 1; k <= UPDATES; ++k) {
           // Particle k is born at the angle 9k degrees and moves from its birth update on,
           // UPDATES - k + 1 times. Worked for k = 1: a = 9 degrees, start (9.877, 1.564),
           // velocity (-2.457, 15.515), moved three times.
           const double a = 9 * k * DEG, speed = 10 * 3.14159265358979 / 2;
           const Near q{10 * std::cos(a), 10 * std::sin(a)}, t{-speed * std::sin(a), speed * std::cos(a)};
           expected.push_back(moved(q, t, {0, 0}, UPDATES - k + 1));
         }
         expectPositions(e, expected);
         // The emitter rotation is kept in degrees: 90 per second over 0.3 s is 27.
         EXPECT_NEAR(e.getRotation(), 27, 1e-4);
       }},
      {"emissionVelocityFactor", "emissionVelocityFactor = {'CONSTANT', 0.5}; emissionVelocity = {'POINT_2D', 10, 0}",
       [](const DomainParticleEmitter& e) {
         // Half of the emitter velocity of 10 passes to each particle. Worked for particle 0: born
         // at (1, 0) and moved three times at 5 per second, it ends at 2.5.
         expectPositions(e, {moved({1, 0}, {5, 0}, {0, 0}, 3), moved({2, 0}, {5, 0}, {0, 0}, 2),
                             moved({3, 0}, {5, 0}, {0, 0}, 1)});
       }},
      {"emissionGravity", "emissionGravity = {'POINT_2D', 0, 100}",
       [](const DomainParticleEmitter& e) {
         // The emitter falls under its gravity before each emission, so particles are born at the
         // emitter heights 1, 3 and 6 worked out under moved, and they stay there.
         expectPositions(e, {{0, 1}, {0, 3}, {0, 6}});
         // The emitter velocity after three steps of 100 * 0.1.
         EXPECT_NEAR(e.getVelocity().y, 30, 1e-4);
       }},
      // Kept, never sampled: no random number is drawn.
      {"emissionWind", "emissionWind = {'BOX_2D', 0, 0, 50, 50}",
       [](const DomainParticleEmitter& e) {
         // The wind domain is stored with its type but moves nothing.
         expectPositions(e, origins(3));
         EXPECT_EQ(e.getDesc().emissionWind.type(), math::Domain::BOX_2D);
         // If the three updates drew no random number, the next rand() equals the first one after
         // reseeding.
         const int next = std::rand();
         std::srand(SEED);
         EXPECT_EQ(next, std::rand());
       }},
      // The first particle reaches its 0.15 s in the third update and is removed before the third is born.
      {"particleLifeTime", "particleLifeTime = {'CONSTANT', 0.15}",
       [](const DomainParticleEmitter& e) {
         ASSERT_EQ(e.getParticles().size(), 2);
         std::multiset<int> ages;
         // Ages are rounded to tenths to avoid float noise, and the multiset compares them without
         // relying on their order after a removal.
         for (const Particle& p : e.getParticles()) ages.insert(int(std::lround(p.age * 10)));
         EXPECT_EQ(ages, (std::multiset<int>{1, 2}));
       }},
      {"particleStartPosition", "particleStartPosition = {'BOX_2D', 0, 0, 10, 20}",
       [](const DomainParticleEmitter& e) {
         std::srand(SEED);
         std::vector<Near> expected;
         for (int k = 0; k < UPDATES; ++k) {
           // x is drawn in a statement of its own so that the two uniform() calls run x first,
           // then y, matching the emitter's draws.
           const double x = 10 * uniform();
           expected.push_back({x, 20 * uniform()});
         }
         expectPositions(e, expected);
       }},
      {"particleStartVelocity", "particleStartVelocity = {'POINT_2D', 3, 4}",
       [](const DomainParticleEmitter& e) {
         // A constant start velocity of (3, 4) moves particle k by 0.3 and 0.4 per move, 4 - k
         // times.
         expectPositions(e, {moved({0, 0}, {3, 4}, {0, 0}, 3), moved({0, 0}, {3, 4}, {0, 0}, 2),
                             moved({0, 0}, {3, 4}, {0, 0}, 1)});
       }},
      // Size and alpha move from start to end over the 10 s life.
      {"particleStartSize", "particleStartSize = {'CONSTANT', 2}",
       [](const DomainParticleEmitter& e) { expectEach(e, &Particle::size, [](int m) { return 2 - 0.01 * m; }); }},
      {"particleEndSize", "particleEndSize = {'CONSTANT', 3}",
       [](const DomainParticleEmitter& e) { expectEach(e, &Particle::size, [](int m) { return 1 + 0.02 * m; }); }},
      {"particleStartAlpha", "particleStartAlpha = {'CONSTANT', 0.5}",
       [](const DomainParticleEmitter& e) {
         // Size and alpha go from start to end in step with age / life. The unset end values stand
         // at 1: for a start size of 2, after m moves the age is 0.1m, giving 2 - 0.01m. An end
         // size of 3 from a start of 1 gives 1 + 0.02m. A start alpha of 0.5 gives 0.5 + 0.005m,
         // and an end alpha of 0 gives 1 - 0.01m.
         expectEach(e, &Particle::alpha, [](int m) { return 0.5 + 0.005 * m; });
       }},
      {"particleEndAlpha", "particleEndAlpha = {'CONSTANT', 0}",
       [](const DomainParticleEmitter& e) { expectEach(e, &Particle::alpha, [](int m) { return 1 - 0.01 * m; }); }},
      {"particleSpriteRotation", "particleSpriteRotation = {'CONSTANT', 45}",
       [](const DomainParticleEmitter& e) { expectEach(e, &Particle::rotation, [](int) { return 45 * DEG; }); }},
      // The rotation moves by the speed before the speed moves by the acceleration.
      {"particleSpriteStartRotationSpeed", "particleSpriteStartRotationSpeed = {'CONSTANT', 90}",
       [](const DomainParticleEmitter& e) {
         // The speed runs from 90 degrees per second down to the unset end speed of 0 over the 10
         // s life, so it loses 9 degrees per second every second. Worked for m = 1: the rotation
         // is 0.1 * 90 = 9 degrees.
         expectEach(e, &Particle::rotation, [](int m) {
           double rotation = 0, speed = 90 * DEG;
           for (int i = 0; i < m; ++i) rotation += DT * speed, speed += DT * (-90 * DEG / 10);
           return rotation;
         });
       }},
      {"particleSpriteEndRotationSpeed", "particleSpriteEndRotationSpeed = {'CONSTANT', 90}",
       [](const DomainParticleEmitter& e) {
         // The speed starts at 0, so after one move the rotation is still 0 while the speed has
         // already reached 0.9 degrees per second.
         expectEach(e, &Particle::rotation, [](int m) {
           double rotation = 0, speed = 0;
           for (int i = 0; i < m; ++i) rotation += DT * speed, speed += DT * (90 * DEG / 10);
           return rotation;
         });
         // The rotation speed after m moves is m * 0.1 * 9 degrees per second, compared in
         // radians.
         expectEach(e, &Particle::rotationSpeed, [](int m) { return m * DT * 9 * DEG; });
       }},
      {"particleGravity", "particleGravity = {'POINT_2D', 0, 50}",
       [](const DomainParticleEmitter& e) {
         // Particle gravity builds up in the particle velocity, as in moved.
         expectPositions(e, {moved({0, 0}, {0, 0}, {0, 50}, 3), moved({0, 0}, {0, 0}, {0, 50}, 2),
                             moved({0, 0}, {0, 0}, {0, 50}, 1)});
       }},
      {"particleWind", "particleWind = {'POINT_2D', -2, 0}",
       [](const DomainParticleEmitter& e) {
         // Wind acts as a drift of -2 per second that does not build up: 3, 2 and 1 moves give
         // -0.6, -0.4 and -0.2.
         expectPositions(e, {{-0.6, 0}, {-0.4, 0}, {-0.2, 0}});
       }},
      // Ten frames per second advance one frame per update, round the three sprites.
      {"spriteFrameRate", "spriteFrameRate = {'CONSTANT', 10}; spriteAnimation = 'LOOP'; sprites = {'A', 'B', 'C'}",
       [](const DomainParticleEmitter& e) {
         ASSERT_EQ(e.getParticles().size(), 3);
         // Frames wrap modulo the three sprites: particle 0, moved three times, is back at frame
         // 0; particle 1 is at 2 and particle 2 at 1.
         for (int i = 0; i < 3; ++i) EXPECT_EQ(e.getParticles()[i].frame, (UPDATES - i) % 3) << i;
       }},
  };
  // Guards against a case being dropped from the list unnoticed.
  ASSERT_EQ(cases.size(), 25u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case gets fresh sprites and a fresh emitter, so no state carries over.
    EmitterSprites sprites;
    Ptr<DomainParticleEmitter> emitter = loadEmitter(std::string(BASE) + c.fields, &sprites.provider);
    // Reseeding just before the updates lets each check replay the draws from the same point.
    std::srand(SEED);
    for (int i = 0; i < UPDATES; ++i) emitter->update(DT);
    c.check(*emitter);
  }
}

// --- Rate, limit and kill types ------------------------------------------------------------------------------------

TEST(EmitterEmissionTest, RateOwesFractionsAndTheLimitCapsWhatIsOwed) {
  EmitterSprites sprites;
  // At rate 10, a step of 0.05 s owes half a particle, so a particle appears every second update.
  Ptr<DomainParticleEmitter> slow = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 100}", &sprites.provider);
  std::vector<int> counts;
  for (int i = 0; i < 6; ++i) {
    slow->update(0.05f);
    counts.push_back(slow->getParticles().size());
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3}));

  Ptr<DomainParticleEmitter> fast = loadEmitter(
      "emissionRate = {'CONSTANT', 100}; emissionMaxParticles = {'CONSTANT', 3}", &sprites.provider);
  // Rate 100 over 1 s owes 100, but the limit is 3: three particles are made, and the counter is
  // capped at 3 rather than keeping the rest.
  fast->update(1.f);
  EXPECT_EQ(fast->getParticles().size(), 3);
  EXPECT_LE(fast->getEmissionCounter(), 3.f);
  // At the full limit with kill type NONE, the owed particles are dropped and the counter stays
  // capped.
  fast->update(1.f);
  EXPECT_EQ(fast->getParticles().size(), 3);
  EXPECT_LE(fast->getEmissionCounter(), 3.f);
}

TEST(EmitterEmissionTest, NegativeRateClearsWhatIsOwed) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 100}", &sprites.provider);
  // Half a particle is owed after 0.05 s at rate 10.
  e->update(0.05f);
  EXPECT_FLOAT_EQ(e->getEmissionCounter(), 0.5f);
  // getDesc gives a description that can be changed; the next update samples the new rate.
  e->getDesc().emissionRate.setConstant(-100);
  e->update(0.05f);
  // A negative rate resets the counter to 0 instead of lowering it, so the half particle owed
  // before is lost.
  EXPECT_EQ(e->getEmissionCounter(), 0.f);
  // A rate that is not a number owes nothing either.
  e->getDesc().emissionRate.setConstant(NAN);
  e->update(0.05f);
  EXPECT_EQ(e->getEmissionCounter(), 0.f);
  EXPECT_EQ(e->getParticles().size(), 0);
}

TEST(EmitterEmissionTest, KillTypesAtTheLimit) {
  EmitterSprites sprites;
  const std::string fields =
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 2};"
      "particleStartPosition = {'RANGE', 0, 100};";
  // NONE: what is owed at the limit is dropped.
  Ptr<DomainParticleEmitter> none = loadEmitter(fields, &sprites.provider);
  // Rate 10 fills the limit of 2 in two updates. The next two particles owed are dropped, so the
  // first two keep aging, to 0.4 and 0.3.
  for (int i = 0; i < 4; ++i) none->update(0.1f);
  ASSERT_EQ(none->getParticles().size(), 2);
  EXPECT_NEAR(none->getParticles()[0].age, 0.4f, 1e-6);
  EXPECT_NEAR(none->getParticles()[1].age, 0.3f, 1e-6);

  // OLDEST: the oldest particle starts over at age 0.
  Ptr<DomainParticleEmitter> oldest = loadEmitter(fields + "emissionLimitKill = 'OLDEST'", &sprites.provider);
  // In the third update particle 0, the oldest at 0.2, starts over at 0 and is aged by 0.1 in
  // place, keeping its index.
  for (int i = 0; i < 3; ++i) oldest->update(0.1f);
  ASSERT_EQ(oldest->getParticles().size(), 2);
  EXPECT_NEAR(oldest->getParticles()[0].age, 0.1f, 1e-6);
  EXPECT_NEAR(oldest->getParticles()[1].age, 0.2f, 1e-6);

  // RANDOM: the particle at rand() modulo the count starts over.
  Ptr<DomainParticleEmitter> random = loadEmitter(fields + "emissionLimitKill = 'RANDOM'", &sprites.provider);
  random->update(0.1f);
  random->update(0.1f);
  std::srand(SEED);
  // The kill pick must be the first rand() that the third update draws, so reseeding before that
  // update makes rand() % 2 predictable.
  const int expected = std::rand() % 2;
  std::srand(SEED);
  random->update(0.1f);
  EXPECT_NEAR(random->getParticles()[expected].age, 0.1f, 1e-6);
  // The particle left alone shows its birth update: index 1 was born in update 2 and is 0.2 old,
  // index 0 in update 1 and is 0.3 old.
  EXPECT_NEAR(random->getParticles()[1 - expected].age, expected == 0 ? 0.2f : 0.3f, 1e-6);
}

TEST(EmitterEmissionTest, OldestSparesParticlesBornInTheSameUpdate) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 2}; emissionLimitKill = 'OLDEST'",
      &sprites.provider);
  // updateEmitter emits without aging anything; 0.2 s at rate 10 owes two particles, both born at
  // age 0.
  e->updateEmitter(0.2f);  // two born, not yet aged
  ASSERT_EQ(e->getParticles().size(), 2);
  // OLDEST needs a particle older than 0; with none, the particle owed is dropped and the counter
  // cleared.
  e->updateEmitter(0.1f);  // one more owed: no particle is older than 0, so it is dropped
  EXPECT_EQ(e->getEmissionCounter(), 0.f);
  ASSERT_EQ(e->getParticles().size(), 2);
  for (const Particle& p : e->getParticles()) EXPECT_EQ(p.age, 0.f);
  // Ages both particles to 0.1, so the next particle owed can replace one of them.
  e->updateParticles(0.1f);
  e->updateEmitter(0.1f);  // now the first of the two, aged alike, starts over
  // With equal ages, the first index is the one that starts over.
  EXPECT_EQ(e->getParticles()[0].age, 0.f);
  EXPECT_FLOAT_EQ(e->getParticles()[1].age, 0.1f);
}

TEST(EmitterEmissionTest, RandomKillWithoutParticlesTakesNone) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 100}; emissionMaxParticles = {'CONSTANT', 0}; emissionLimitKill = 'RANDOM'",
      &sprites.provider);
  // The limit of 0 leaves no particle for RANDOM to pick, so nothing is made or replaced.
  e->update(1.f);
  EXPECT_EQ(e->getParticles().size(), 0);
  EXPECT_EQ(e->getNew(), nullptr);
}

TEST(EmitterEmissionTest, HugeOrUndefinedLimitsStayBounded) {
  EmitterSprites sprites;
  // A limit of 1e30 would owe more particles than a float can count down; it is taken as the most an emitter
  // holds, and one update ends.
  Ptr<DomainParticleEmitter> huge = loadEmitter(
      "emissionRate = {'CONSTANT', 1e30}; emissionMaxParticles = {'CONSTANT', 1e30}", &sprites.provider);
  // The limit is clamped to MAX_PARTICLES when it is read.
  EXPECT_EQ(huge->getMaxParticles(), float(DomainParticleEmitter::MAX_PARTICLES));
  huge->update(1.f);
  // One update fills the emitter up to the clamp and ends; a second update adds nothing.
  EXPECT_EQ(huge->getParticles().size(), DomainParticleEmitter::MAX_PARTICLES);
  huge->update(1.f);
  EXPECT_EQ(huge->getParticles().size(), DomainParticleEmitter::MAX_PARTICLES);

  Ptr<DomainParticleEmitter> nan = loadEmitter(
      "emissionRate = {'CONSTANT', 1e30}; emissionMaxParticles = {'CONSTANT', 0/0}", &sprites.provider);
  // A limit that is not a number (0/0 in Lua) is read as 0, so even a huge rate emits nothing.
  EXPECT_EQ(nan->getMaxParticles(), 0.f);
  nan->update(1.f);
  EXPECT_EQ(nan->getParticles().size(), 0);
}

// --- Times and motion -----------------------------------------------------------------------------------------------

TEST(EmitterMotionTest, StartStopAndLifeTimes) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 2}; emissionMaxParticles = {'CONSTANT', 100};"
      "emissionStartTime = {'CONSTANT', 1}; emissionStopTime = {'CONSTANT', 2}; emissionLifeTime = {'CONSTANT', 3};"
      "emissionVelocity = {'POINT_2D', 10, 0}; particleStartVelocity = {'POINT_2D', 0, 10}",
      &sprites.provider);
  // Before the start neither the emitter moves nor anything is emitted; the time still runs.
  e->update(0.5f);
  // The time runs to 0.75, still before the start at 1, and the emitter has not moved.
  e->update(0.25f);
  EXPECT_EQ(e->getParticles().size(), 0);
  EXPECT_EQ(e->getPosition().x, 0.f);
  EXPECT_EQ(e->getTime(), 0.75f);
  e->update(0.25f);  // time 1: started, half a particle owed
  // At time 1 the whole 0.25 s step counts: the emitter moves 10 * 0.25 = 2.5, and rate 2 owes
  // 0.5.
  EXPECT_EQ(e->getPosition().x, 2.5f);
  for (int i = 0; i < 4; ++i) e->update(0.25f);  // one particle at 1.25 and one at 1.75; none at 2
  // The amount owed reaches 1 at 1.25 and at 1.75; the update that reaches 2 no longer emits.
  EXPECT_EQ(e->getParticles().size(), 2);
  const float y = e->getParticles()[0].position.y;
  e->update(0.5f);  // no longer emitting, still moving
  EXPECT_EQ(e->getParticles().size(), 2);
  // A particle keeps moving after emission stops: 10 per second for 0.5 s is 5.
  EXPECT_NEAR(e->getParticles()[0].position.y, y + 5, 1e-4);
  e->update(0.5f);  // time 3: dead
  EXPECT_FALSE(e->isAlive());
  // Once the emitter is dead, its update moves nothing.
  const float frozen = e->getParticles()[0].position.y;
  e->update(1.f);
  EXPECT_EQ(e->getParticles()[0].position.y, frozen);
}

TEST(EmitterMotionTest, ParticlesExpireWhenTheirAgeReachesTheirLife) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 8}; emissionMaxParticles = {'CONSTANT', 1}; particleLifeTime = {'CONSTANT', 0.25}",
      &sprites.provider);
  e->update(0.125f);  // born, age 0.125
  e->update(0.125f);  // age 0.25: removed at the start of the next update, before the next one is born
  // An age equal to the life of 0.25 s still leaves the particle in the list after that update.
  EXPECT_EQ(e->getParticles()[0].age, 0.25f);
  e->update(0.125f);
  // Rate 8 times 0.125 owes one particle per update. The removal frees the limit of 1, and the new
  // particle is aged in its birth update to 0.125.
  ASSERT_EQ(e->getParticles().size(), 1);
  EXPECT_EQ(e->getParticles()[0].age, 0.125f);
}

TEST(EmitterMotionTest, TurnedOffsetsAndTangentialVelocity) {
  EmitterSprites sprites;
  // Rotated by 90 degrees, the offset (10, 0) becomes (0, 10).
  Ptr<DomainParticleEmitter> turned = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 1}; emissionRotation = {'CONSTANT', 90};"
      "particleStartPosition = {'POINT_2D', 10, 0}",
      &sprites.provider);
  turned->update(0.1f);
  ASSERT_EQ(turned->getParticles().size(), 1);
  EXPECT_NEAR(turned->getParticles()[0].position.x, 0, 1e-5);
  EXPECT_NEAR(turned->getParticles()[0].position.y, 10, 1e-5);

  // Starting at -9 degrees and turning at 90 degrees per second, the emitter stands at 0 when it emits after
  // 0.1 s: the particle 10 pixels out moves at 10 * pi / 2 across the radius.
  Ptr<DomainParticleEmitter> spinning = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 1}; emissionRotation = {'CONSTANT', -9};"
      "emissionRotationSpeed = {'CONSTANT', 90}; particleStartPosition = {'POINT_2D', 10, 0};"
      "emissionVelocityFactor = {'CONSTANT', 1}",
      &sprites.provider);
  // -9 + 90 * 0.1 gives exactly 0 degrees; the turn happens before emission.
  spinning->update(0.1f);
  ASSERT_EQ(spinning->getParticles().size(), 1);
  EXPECT_EQ(spinning->getRotation(), 0.f);
  // At angle 0 the tangent points along +y, with a speed of pi / 2 * 10 = 15.708.
  EXPECT_NEAR(spinning->getParticles()[0].velocity.x, 0, 1e-5);
  EXPECT_NEAR(spinning->getParticles()[0].velocity.y, 15.708, 1e-3);
}

TEST(EmitterMotionTest, FramesRunWithTheFrameRate) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 1e9}; emissionMaxParticles = {'CONSTANT', 1}; spriteAnimation = 'LOOP';"
      "spriteFrameRate = {'CONSTANT', 4}; sprites = {'A', 'B', 'C'}",
      &sprites.provider);
  // The huge rate keeps the single slot filled from the first update; with a limit of 1, no other
  // particle comes.
  e->update(0.0625f);  // born and moved: age 0.0625
  std::vector<int> frames;
  for (int i = 0; i < 16; ++i) {
    e->update(0.0625f);
    frames.push_back(e->getParticles()[0].frame);
  }
  // The frame advances in the update whose step passes a multiple of a quarter second.
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1}));
}

TEST(EmitterMotionTest, LifeAnimationFollowsTheAge) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 1e9}; emissionMaxParticles = {'CONSTANT', 1}; spriteAnimation = 'LIFE';"
      "spriteFrameRate = {'CONSTANT', 100}; particleLifeTime = {'CONSTANT', 1.6}; sprites = {'A', 'B', 'C'}",
      &sprites.provider);
  std::vector<int> frames;
  for (int i = 0; i < 6; ++i) {
    // Under LIFE the frame follows the age over the life, and the frame rate of 100 does not speed
    // it up.
    e->update(0.25f);
    frames.push_back(e->getParticles()[0].frame);
  }
  // 3 * age / 1.6 with the age before each step: 0, 0.47, 0.94, 1.41, 1.88, 2.34.
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 1, 1, 2}));
}

TEST(EmitterMotionTest, EndlessOrZeroLivesKeepFramesAndValuesDefined) {
  EmitterSprites sprites;
  // Both a negative and a zero life are run.
  for (const char* life : {"-1", "0"}) {
    SCOPED_TRACE(life);
    Ptr<DomainParticleEmitter> e = loadEmitter(
        std::string("emissionRate = {'CONSTANT', 1e9}; emissionMaxParticles = {'CONSTANT', 1};"
                    "spriteAnimation = 'LIFE'; spriteFrameRate = {'CONSTANT', 10}; sprites = {'A', 'B'};"
                    "particleEndSize = {'CONSTANT', 5}; particleLifeTime = {'CONSTANT', ") +
            life + "}",
        &sprites.provider);
    for (int i = 0; i < 50; ++i) e->update(0.1f);
    // The one slot is still filled after 50 updates.
    ASSERT_EQ(e->getParticles().size(), 1);
    const Particle& p = e->getParticles()[0];
    // Frame 0 and a finite size and alpha are required, so the particle can still be drawn once.
    EXPECT_EQ(p.frame, 0);
    EXPECT_TRUE(std::isfinite(p.size));
    EXPECT_TRUE(std::isfinite(p.alpha));
    e->render(sprites.context);
    EXPECT_EQ(sprites.context->calls.size(), 1u);
    // Clears the recorded calls, so the next life value counts only its own draw.
    sprites.context->calls.clear();
  }
}

TEST(EmitterMotionTest, NoSpritesKeepEveryFrameAtZeroAndDrawNothing) {
  // Each animation type is run without any sprites.
  for (const char* animation : {"LOOP", "LIFE", "RANDOM"}) {
    SCOPED_TRACE(animation);
    EmitterSprites sprites;
    Ptr<DomainParticleEmitter> e = loadEmitter(
        std::string("emissionRate = {'CONSTANT', 20}; emissionMaxParticles = {'CONSTANT', 5};"
                    "particleLifeTime = {'CONSTANT', 0.3}; spriteFrameRate = {'CONSTANT', 30}; spriteAnimation = '") +
            animation + "'",
        &sprites.provider);
    // A life of 0.3 s replaces particles over the 2 s run, so both newly born and aged particles
    // are checked.
    for (int i = 0; i < 20; ++i) e->update(0.1f);
    ASSERT_GT(e->getParticles().size(), 0);
    for (const Particle& p : e->getParticles()) EXPECT_EQ(p.frame, 0);
    // Without sprites, nothing is drawn.
    e->render(sprites.context);
    EXPECT_TRUE(sprites.context->calls.empty());
  }
}

TEST(EmitterMotionTest, CloneContinuesWhereTheEmitterStands) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 10};"
      "emissionVelocity = {'BOX_2D', -5, -5, 5, 5}; particleStartVelocity = {'POINT_2D', 1, 2}; sprites = {'A'}",
      &sprites.provider);
  // One step of 0.3 s at rate 10 owes three particles, within the limit of 10.
  e->update(0.3f);
  Ptr<DomainParticleEmitter> copy = static_cast<DomainParticleEmitter*>(e->clone());
  // The clone starts with one reference, the one held by copy.
  EXPECT_EQ(copy->references(), 1);
  ASSERT_EQ(copy->getParticles().size(), e->getParticles().size());
  EXPECT_EQ(copy->getTime(), e->getTime());
  EXPECT_EQ(copy->getPosition(), e->getPosition());
  EXPECT_EQ(copy->getEmissionCounter(), e->getEmissionCounter());
  // The clone shares the sprite objects rather than looking them up again.
  EXPECT_EQ(copy->getDesc().sprites[0].ptr(), e->getDesc().sprites[0].ptr());
  // The emitter velocity is a random box sample, so equal positions after the same step show that
  // the copy moves and emits as its source does.
  e->update(0.2f);
  copy->update(0.2f);
  ASSERT_EQ(copy->getParticles().size(), e->getParticles().size());
  for (int i = 0; i < e->getParticles().size(); ++i)
    EXPECT_EQ(copy->getParticles()[i].position, e->getParticles()[i].position);
}

// --- Drawing ----------------------------------------------------------------------------------------------------------

TEST(EmitterRenderTest, EachParticleDrawsItsSpriteUnderItsOwnState) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 10}; spriteAnimation = 'LOOP';"
      "emissionPosition = {'POINT_2D', 100, 50}; particleStartSize = {'CONSTANT', 2}; particleEndSize = "
      "{'CONSTANT', 2}; particleStartAlpha = {'CONSTANT', 0.25}; particleEndAlpha = {'CONSTANT', 0.25};"
      "particleSpriteRotation = {'CONSTANT', 90}; sprites = {'A', 'B'}",
      &sprites.provider);
  // One update at rate 10 gives one particle, born at (100, 50).
  e->update(0.1f);
  gr::RenderState2D& state = sprites.context->getRenderState2D();
  // Every value of the render state is set away from its identity, to see how each one combines
  // with the particle.
  state.scale[0] = 3;
  state.scale[1] = 0.5f;
  state.translation[0] = 12;
  state.translation[1] = -6;
  state.alphaFactor = 0.9f;
  toolkittest::setRotation(state, 0.5f);
  const gr::RenderState2D before = state;
  e->render(sprites.context);
  ASSERT_EQ(sprites.context->calls.size(), 1u);
  const toolkittest::DrawCall& c = sprites.context->calls[0];
  EXPECT_EQ(c.image, sprites.sheet->getImage());
  EXPECT_EQ(c.w, 8.f);  // sprite A
  // The state angle of 0.5 adds to the particle rotation of 90 degrees.
  EXPECT_NEAR(c.angle, 0.5 + 90 * DEG, 1e-6);
  EXPECT_EQ(c.pivotX, 4.f);
  EXPECT_EQ(c.pivotY, 3.f);
  // The scales multiply: 3 * 2 = 6 and 0.5 * 2 = 1.
  EXPECT_EQ(c.scaleX, 6.f);
  EXPECT_EQ(c.scaleY, 1.f);
  // The recorded alpha is the particle's 0.25; the state's factor of 0.9 does not show in it.
  EXPECT_EQ(c.alpha, 0.25f);
  EXPECT_EQ(c.translationX, 2.f);
  EXPECT_EQ(c.translationY, -6.f);
  // Placed by its pivot at the particle's position divided by the scale: back at (100, 50) under the state.
  EXPECT_FLOAT_EQ(c.x, 100.f / 6 - 4);
  // Worked: x = 100 / 6 - 4 = 12.667 and y = 50 / 1 - 3 = 47.
  EXPECT_FLOAT_EQ(c.y, 50.f / 1 - 3);
  // The state is put back whole.
  const gr::RenderState2D& after = sprites.context->getRenderState2D();
  // render restores each value it changed.
  EXPECT_EQ(after.scale[0], before.scale[0]);
  EXPECT_EQ(after.translation[0], before.translation[0]);
  EXPECT_EQ(after.alphaFactor, before.alphaFactor);
  EXPECT_EQ(after.rotationAngle, before.rotationAngle);
  EXPECT_EQ(after.pivot[0], before.pivot[0]);

  // A dead emitter draws nothing.
  sprites.context->calls.clear();
  // The life is changed on the source before cloning, so the clone carries the 0.05 s.
  e->getDesc().emissionLifeTime.setConstant(0.05f);
  Ptr<DomainParticleEmitter> dead = static_cast<DomainParticleEmitter*>(e->clone());
  // reset starts the clone's time over, and one update of 0.1 s passes its life.
  dead->reset();
  dead->update(0.1f);
  dead->render(sprites.context);
  EXPECT_TRUE(sprites.context->calls.empty());
}

TEST(EmitterRenderTest, ParticlesOfSizeZeroAreSkipped) {
  EmitterSprites sprites;
  Ptr<DomainParticleEmitter> e = loadEmitter(
      "emissionRate = {'CONSTANT', 10}; emissionMaxParticles = {'CONSTANT', 10}; sprites = {'A'};"
      "particleStartSize = {'CONSTANT', 0}; particleEndSize = {'CONSTANT', 0}",
      &sprites.provider);
  e->update(0.1f);
  e->render(sprites.context);
  // A particle of size 0 is born but produces no draw call.
  EXPECT_TRUE(sprites.context->calls.empty());
}

// --- The emitter of emitters -------------------------------------------------------------------------------------

class CountingEmitterEmitter : public game::DomainEmitterEmitter {
 public:
  // The class has no state of its own to copy, so a fresh instance serves as the clone.
  Emitter* clone() const override { return new CountingEmitterEmitter(); }
  void reset() override {}
  // Always alive, so the base members are tested on a live emitter.
  bool isAlive() const override { return true; }
  const char* type() const override { return "CountingEmitterEmitter"; }
};

TEST(EmitterEmitterTest, DoesNothingOfItsOwn) {
  // The subclass supplies clone, reset, isAlive and type so it can be made; everything else comes
  // from DomainEmitterEmitter.
  Ptr<CountingEmitterEmitter> e = new CountingEmitterEmitter();
  lua::LuaState state;
  lua::LuaTable table(&state);
  // load accepts an empty table and null arguments.
  e->load(table, nullptr, nullptr, "x");
  e->update(1);
  e->updateEmissions(1);
  e->updateParticles(1);
  e->killOld();
  // render is called with a null context.
  e->render(nullptr);
  // getNew gives null, since the base class makes nothing.
  EXPECT_EQ(e->getNew(), nullptr);
  Ptr<Emitter> copy = e->clone();
  EXPECT_STREQ(copy->type(), "CountingEmitterEmitter");
}

}  // namespace
