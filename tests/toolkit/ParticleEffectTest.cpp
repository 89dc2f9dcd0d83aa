// Particle effects compiled from effect files in interpreters of their own, their copies, and the particle system
// that keeps them as templates and runs live copies.
#include <game/DomainParticleEmitter.h>
#include <game/Emitter.h>
#include <game/EmitterFactory.h>
#include <game/ParticleEffect.h>
#include <game/ParticleSystem.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaException.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EmitterTestSupport.h"
#include "ToolkitTestSupport.h"

using game::DomainParticleEmitter;
using game::Emitter;
using game::ParticleEffect;
using game::ParticleSystem;
using lang::Ptr;
using toolkittest::EmitterSprites;
using toolkittest::message;
using toolkittest::ScratchDir;
using toolkittest::writeFile;

namespace {

// A spark emitter: one particle every 0.1 s, up to 5, with a random start position, velocity and limit drawn
// once per compile.
const char* const SPARKS =
    "local function spark(rate, sprite)\n"
    "  return { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', rate },\n"
    "           emissionMaxParticles = { 'RANGE', 3, 50 }, emissionPosition = { 'BOX_2D', 0, 0, 640, 360 },\n"
    "           emissionVelocity = { 'CIRCLE_2D', 0, 0, 5, 10 }, emissionLifeTime = { 'RANGE', 1, 2 },\n"
    "           particleStartVelocity = { 'BOX_2D', -1, -1, 1, 1 }, sprites = { sprite } }\n"
    "end\n"
    "emitters = { red = spark(2 * 5, 'A'), blue = spark(10, 'B') }\n";

// Each test writes its effect text to a file in a scratch directory and compiles it against three
// sprites on a recording context: A 8 x 6, B 10 x 10 and C 2 x 4. No emitter factory is given, so
// only built-in types load.
class ParticleEffectTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  EmitterSprites sprites;

  std::string effectFile(const std::string& name, const std::string& text) {
    const std::string path = dir / name;
    writeFile(path, text);
    return path;
  }

  // Each call overwrites fx.lua, so the file always holds the last compiled text.
  Ptr<ParticleEffect> compile(const std::string& text) {
    return new ParticleEffect(sprites.context, effectFile("fx.lua", text).c_str(), &sprites.provider, nullptr);
  }

  // The message of compiling the text, "" when it compiles.
  std::string failure(const std::string& text) {
    // Only lang::Exception is caught. Anything else leaves the test.
    try {
      compile(text);
    } catch (const lang::Exception& e) {
      return message(e);
    }
    return "";
  }

  // The cast assumes the named emitter is a DomainParticleEmitter, which holds for every file in
  // these tests.
  static DomainParticleEmitter* emitter(ParticleEffect* effect, const char* name) {
    return static_cast<DomainParticleEmitter*>(effect->getEmitters().get(name).ptr());
  }
};

TEST_F(ParticleEffectTest, CompilesEmittersFromTheFileWithItsOwnFunctions) {
  // Seeds rand() so that the RANGE, BOX_2D and CIRCLE_2D draws are the same on every run.
  std::srand(1);
  Ptr<ParticleEffect> effect = compile(SPARKS);
  ASSERT_EQ(effect->getEmitters().size(), 2);
  DomainParticleEmitter* red = emitter(effect, "red");
  ASSERT_NE(red, nullptr);
  // The file's own local function evaluated 2 * 5 before the emitter read its rate.
  EXPECT_EQ(red->getDesc().emissionRate.getParameter(0), 10.f);
  EXPECT_EQ(red->getDesc().sprites[0].ptr(), sprites.sheet->getSprite("A"));
  // Loaded and reset: the state is drawn from the description.
  EXPECT_GE(red->getMaxParticles(), 3.f);
  // emissionMaxParticles is a RANGE of 3 to 50 and emissionLifeTime 1 to 2, so the drawn values
  // are at least the lower ends.
  EXPECT_GE(red->getLifeTime(), 1.f);
  EXPECT_TRUE(effect->isAlive());

  // At 10 particles a second, 0.1 s emits exactly one particle.
  effect->update(0.1f);
  EXPECT_EQ(red->getParticles().size(), 1);
  effect->render(sprites.context);
  // Blue also emits at 10 a second, so each emitter draws one particle: two calls.
  EXPECT_EQ(sprites.context->calls.size(), 2u);
  // 3.1 s in all is past the longest drawn life time of 2 s, so the effect is no longer alive.
  for (int i = 0; i < 30; ++i) effect->update(0.1f);
  EXPECT_FALSE(effect->isAlive());
  // reset revives the effect and clears its particles.
  effect->reset();
  EXPECT_TRUE(effect->isAlive());
  EXPECT_EQ(red->getParticles().size(), 0);
}

// An undefined global such as math, print or setmetatable, or the string methods behind :lower,
// fails with "attempt to ...". A plain global assignment like x = 1 is allowed.
TEST_F(ParticleEffectTest, TheFileSeesNoLibraryAndNoOtherGlobal) {
  // Every compile runs in a fresh interpreter with nothing but the file's own table.
  EXPECT_EQ(failure("x = 1\nemitters = {}\n"), "");
  for (const char* text : {"emitters = { a = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', "
                           "math.random() } } }",
                           "print('x')\nemitters = {}", "emitters = setmetatable({}, {})",
                           "emitters = { a = { type = ('DomainParticleEmitter'):lower() } }",
                           "emitters = { a = { type = x } }"}) {
    SCOPED_TRACE(text);
    const std::string m = failure(text);
    EXPECT_NE(m, "");
    // x is nil, so the type is read as empty and the loader names no type.
    if (std::string(text) == "emitters = { a = { type = x } }") {
      EXPECT_EQ(m, "Unsupported emitter type: ");
    } else {
      EXPECT_NE(m.find("attempt to"), std::string::npos) << m;
    }
  }
}

TEST_F(ParticleEffectTest, MalformedFilesAreRefused) {
  struct Case {
    const char* text;
    const char* begins;
  };
  // An empty begins matches any non-empty message. For the 'error' case only some message is
  // required.
  const Case cases[] = {
      {"emitters = {", "Error while compiling Lua: "},
      {"error('broken')", ""},
      {"x = 1", "Tried to get value emitters from table, but type was NIL instead of TABLE"},
      {"emitters = 'all'", "Tried to get value emitters from table, but type was STRING instead of TABLE"},
      {"emitters = { { type = 'DomainParticleEmitter' } }", "Excepted type STRING at stack position -2 but found NUMBER"},
      {"emitters = { a = 'DomainParticleEmitter' }", "Excepted type TABLE at stack position -1 but found STRING"},
      {"emitters = { a = { type = 'Fountain' } }", "Unsupported emitter type: Fountain"},
      {"emitters = { a = {} }", "Unsupported emitter type: "},
      {"emitters = { a = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT' } } }",
       "Invalid value in \""},
      {"emitters = { a = { type = 'DomainParticleEmitter', sprites = { 'Z' } } }", "Sprite not found: Z"},
      {"while true do end", "Lua code ran past its budget of"},
      {"\x1bLua\x51\x00", "Error while compiling Lua: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string m = failure(c.text);
    ASSERT_NE(m, "");
    // Prefix comparison: the message must start with the expected text.
    EXPECT_EQ(m.substr(0, std::string(c.begins).size()), c.begins) << m;
  }
  // The file name is quoted in the emitters' messages.
  EXPECT_NE(failure("emitters = { a = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT' } } }")
                .find(dir / "fx.lua"),
            std::string::npos);
}

// 129 entries are refused and 128 are accepted, so 128 is the largest allowed count. Every entry
// may share one table.
TEST_F(ParticleEffectTest, TooManyEmittersAreRefused) {
  const std::string text = "emitters = {}\nlocal e = { type = 'DomainParticleEmitter' }\n"
                           "for i = 1, 129 do emitters['e' .. i] = e end\n";
  EXPECT_EQ(failure(text), "Particle effect " + dir / "fx.lua" + " has more than 128 emitters");
  EXPECT_EQ(failure("emitters = {}\nlocal e = { type = 'DomainParticleEmitter' }\n"
                    "for i = 1, 128 do emitters['e' .. i] = e end\n"),
            "");
}

TEST_F(ParticleEffectTest, AMissingFileNamesItself) {
  try {
    ParticleEffect effect(sprites.context, (dir / "none.lua").c_str(), &sprites.provider, nullptr);
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    // rfind from position 0 tests that the message starts with "Failed to open" and the path.
    EXPECT_EQ(message(e).rfind("Failed to open " + dir / "none.lua", 0), 0u) << message(e);
  }
}

// The owner's factory is asked for the type the file names. A null answer would leave that type
// unsupported.
TEST_F(ParticleEffectTest, AFactoryOfTheOwnerMakesItsTypes) {
  struct Factory : game::EmitterFactory {
    std::vector<std::string> asked;
    Emitter* createEmitter(const lang::String& type) override {
      asked.push_back(type.c_str());
      return type == "Sparkler" ? new DomainParticleEmitter() : nullptr;
    }
  } factory;
  Ptr<ParticleEffect> effect =
      new ParticleEffect(sprites.context, effectFile("own.lua", "emitters = { s = { type = 'Sparkler' } }").c_str(),
                         &sprites.provider, &factory);
  // The factory is asked exactly once, for the single emitter.
  EXPECT_EQ(factory.asked, std::vector<std::string>{"Sparkler"});
  EXPECT_EQ(effect->getEmitters().size(), 1);
}

TEST_F(ParticleEffectTest, AnEffectWithoutEmittersIsNotAlive) {
  Ptr<ParticleEffect> effect = compile("emitters = {}");
  EXPECT_EQ(effect->getEmitters().size(), 0);
  EXPECT_FALSE(effect->isAlive());
}

// The effect is run for 0.25 s before cloning, so the copies must carry a state that is already
// advanced.
TEST_F(ParticleEffectTest, ACloneCopiesEveryEmitterInItsPresentState) {
  Ptr<ParticleEffect> effect = compile(SPARKS);
  effect->update(0.25f);
  Ptr<ParticleEffect> copy = effect->clone();
  // The only reference to the clone is the Ptr that holds it.
  EXPECT_EQ(copy->references(), 1);
  for (const char* name : {"red", "blue"}) {
    SCOPED_TRACE(name);
    DomainParticleEmitter* a = emitter(effect, name);
    DomainParticleEmitter* b = emitter(copy, name);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getTime(), b->getTime());
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_EQ(a->getParticles().size(), b->getParticles().size());
  }
  // The copies run on their own.
  copy->update(0.25f);
  // Updating the copy advances only its own emitters' time.
  EXPECT_NE(emitter(effect, "red")->getTime(), emitter(copy, "red")->getTime());
}

// --- The particle system --------------------------------------------------------------------------------------------

class ParticleSystemTest : public ParticleEffectTest {
 protected:
  // Every test gets a new system over the fixture's context and provider, with no factory.
  Ptr<ParticleSystem> system = new ParticleSystem(sprites.context, &sprites.provider, nullptr);
};

// createEffect copies the compiled template instead of compiling again. So the random start values
// drawn once for the template reappear in every live effect.
TEST_F(ParticleSystemTest, LiveEffectsStartFromTheTemplatesDrawnState) {
  system->loadEffectTemplate("sparks", effectFile("sparks.lua", SPARKS).c_str());
  ParticleEffect* first = system->createEffect("sparks");
  ParticleEffect* second = system->createEffect("sparks");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(system->getEffects().size(), 2);
  // emitter() takes a non-const effect. The template is only read through it.
  const ParticleEffect* tmpl = system->getTemplates().get("sparks").effect;
  for (const char* name : {"red", "blue"}) {
    SCOPED_TRACE(name);
    DomainParticleEmitter* t = emitter(const_cast<ParticleEffect*>(tmpl), name);
    for (ParticleEffect* live : {first, second}) {
      DomainParticleEmitter* e = emitter(live, name);
      EXPECT_NE(e, t);
      EXPECT_EQ(e->getPosition(), t->getPosition());
      EXPECT_EQ(e->getVelocity(), t->getVelocity());
      EXPECT_EQ(e->getMaxParticles(), t->getMaxParticles());
      EXPECT_EQ(e->getLifeTime(), t->getLifeTime());
    }
  }
  // Independent: one runs, the other and the template stay.
  first->update(0.5f);
  EXPECT_EQ(emitter(second, "red")->getTime(), 0.f);
  EXPECT_EQ(emitter(const_cast<ParticleEffect*>(tmpl), "red")->getTime(), 0.f);
  EXPECT_EQ(system->getTemplates().get("sparks").fileName, (dir / "sparks.lua").c_str());
}

// An unknown template name returns null and adds no live effect.
TEST_F(ParticleSystemTest, UnknownNamesCreateNothing) {
  EXPECT_EQ(system->createEffect("nothing"), nullptr);
  EXPECT_EQ(system->getEffects().size(), 0);
}

// A new template replaces the old one only when it compiles. A failure keeps the old effect and
// its file name. A missing file adds no entry.
TEST_F(ParticleSystemTest, AFailedLoadKeepsTheOldTemplate) {
  system->loadEffectTemplate("sparks", effectFile("sparks.lua", SPARKS).c_str());
  const ParticleEffect* before = system->getTemplates().get("sparks").effect;
  EXPECT_THROW(system->loadEffectTemplate("sparks", effectFile("bad.lua", "emitters = 5").c_str()), lang::Exception);
  EXPECT_EQ(system->getTemplates().get("sparks").effect.ptr(), before);
  EXPECT_EQ(system->getTemplates().get("sparks").fileName, (dir / "sparks.lua").c_str());
  EXPECT_THROW(system->loadEffectTemplate("other", (dir / "missing.lua").c_str()), io::IOException);
  EXPECT_FALSE(system->getTemplates().containsKey("other"));
}

TEST_F(ParticleSystemTest, RemovingATemplateKeepsItsLiveEffects) {
  system->loadEffectTemplate("sparks", effectFile("sparks.lua", SPARKS).c_str());
  Ptr<ParticleEffect> live = system->createEffect("sparks");
  system->removeEffectTemplate("sparks");
  // Removing a name that is no longer there again does nothing.
  system->removeEffectTemplate("sparks");
  EXPECT_EQ(system->getTemplates().size(), 0);
  EXPECT_EQ(system->createEffect("sparks"), nullptr);
  // The live effect made before the removal still runs: at rate 0 it still gets its one particle
  // in 0.1 s from the defaults? No; the default emitter rate yields one particle.
  system->update(0.1f);
  EXPECT_EQ(system->getEffects().size(), 1);
  EXPECT_EQ(emitter(live, "red")->getParticles().size(), 1);
}

// A dead effect is removed by the next update after the one where it died. The remaining effects
// keep their order of creation.
TEST_F(ParticleSystemTest, UpdateRemovesEveryDeadEffectAndKeepsTheOrder) {
  system->loadEffectTemplate("empty", effectFile("empty.lua", "emitters = {}").c_str());
  system->loadEffectTemplate("short", effectFile("short.lua",
                                                 "emitters = { a = { type = 'DomainParticleEmitter',"
                                                 " emissionLifeTime = { 'CONSTANT', 0.15 } } }")
                                          .c_str());
  system->loadEffectTemplate("long", effectFile("long.lua", "emitters = { a = { type = 'DomainParticleEmitter' } }")
                                         .c_str());
  // An effect without emitters is added and goes with the next update.
  ParticleEffect* empty = system->createEffect("empty");
  EXPECT_EQ(system->getEffects().size(), 1);
  system->update(0.1f);
  EXPECT_EQ(system->getEffects().size(), 0);
  (void)empty;

  std::vector<ParticleEffect*> made;
  for (const char* name : {"short", "long", "short", "long", "short"}) made.push_back(system->createEffect(name));
  // 0.1 s is within the short life time of 0.15 s.
  system->update(0.1f);  // all alive and updated
  EXPECT_EQ(system->getEffects().size(), 5);
  // After 0.2 s, the short effects are past 0.15 s.
  system->update(0.1f);  // the short ones die in this update and are still drawn once
  EXPECT_EQ(system->getEffects().size(), 5);
  system->update(0.1f);  // and removed by the next
  ASSERT_EQ(system->getEffects().size(), 2);
  // The two long effects, made second and fourth, are left in their order.
  EXPECT_EQ(system->getEffects()[0].ptr(), made[1]);
  EXPECT_EQ(system->getEffects()[1].ptr(), made[3]);
}

// removeEffect drops a single entry. A pointer no longer in the list is ignored.
TEST_F(ParticleSystemTest, RemoveEffectTakesTheFirstEntryOnly) {
  system->loadEffectTemplate("sparks", effectFile("sparks.lua", SPARKS).c_str());
  ParticleEffect* a = system->createEffect("sparks");
  ParticleEffect* b = system->createEffect("sparks");
  ParticleEffect* c = system->createEffect("sparks");
  system->removeEffect(b);
  system->removeEffect(b);
  ASSERT_EQ(system->getEffects().size(), 2);
  EXPECT_EQ(system->getEffects()[0].ptr(), a);
  EXPECT_EQ(system->getEffects()[1].ptr(), c);
  system->removeEffects();
  EXPECT_EQ(system->getEffects().size(), 0);
}

// Each effect emits one particle at 10 a second, capped at 1. The drawn widths tell the sprites
// apart: B is 10 wide and A is 8.
TEST_F(ParticleSystemTest, RenderDrawsTheLiveEffectsInOrder) {
  system->loadEffectTemplate("a", effectFile("a.lua",
                                             "emitters = { e = { type = 'DomainParticleEmitter', sprites = { 'A' },"
                                             " emissionRate = { 'CONSTANT', 10 }, emissionMaxParticles = "
                                             "{ 'CONSTANT', 1 } } }")
                                      .c_str());
  system->loadEffectTemplate("b", effectFile("b.lua",
                                             "emitters = { e = { type = 'DomainParticleEmitter', sprites = { 'B' },"
                                             " emissionRate = { 'CONSTANT', 10 }, emissionMaxParticles = "
                                             "{ 'CONSTANT', 1 } } }")
                                      .c_str());
  // b is created first, so it is drawn first.
  system->createEffect("b");
  system->createEffect("a");
  system->update(0.1f);
  system->render(sprites.context);
  ASSERT_EQ(sprites.context->calls.size(), 2u);
  EXPECT_EQ(sprites.context->calls[0].w, 10.f);  // B first
  EXPECT_EQ(sprites.context->calls[1].w, 8.f);
}

// Reloading recompiles each template from its recorded file. Live effects made earlier keep the
// emitters they were copied with.
TEST_F(ParticleSystemTest, ReloadRecompilesEveryTemplateUntilOneFails) {
  const std::string a = effectFile("a.lua", "emitters = { one = { type = 'DomainParticleEmitter' } }");
  const std::string b = effectFile("b.lua", "emitters = { one = { type = 'DomainParticleEmitter' } }");
  system->loadEffectTemplate("a", a.c_str());
  system->loadEffectTemplate("b", b.c_str());
  Ptr<ParticleEffect> live = system->createEffect("a");
  writeFile(a, "emitters = { one = { type = 'DomainParticleEmitter' }, two = { type = 'DomainParticleEmitter' } }");
  writeFile(b, "emitters = { three = { type = 'DomainParticleEmitter' } }");
  system->reloadEffectTemplates();
  EXPECT_EQ(system->getTemplates().get("a").effect->getEmitters().size(), 2);
  EXPECT_TRUE(system->getTemplates().get("b").effect->getEmitters().containsKey("three"));
  EXPECT_EQ(live->getEmitters().size(), 1);

  // A failing file stops the reload there: what came before it is recompiled, what follows is not.
  const ParticleEffect* oldA = system->getTemplates().get("a").effect;
  const ParticleEffect* oldB = system->getTemplates().get("b").effect;
  writeFile(a, "emitters = nil");
  writeFile(b, "emitters = {}");
  // a's file now fails to compile, while b's compiles to no emitters.
  EXPECT_THROW(system->reloadEffectTemplates(), lang::Exception);
  // The order in which the templates map is iterated decides which file is tried first. If a comes
  // first, b is never reached. Otherwise b is already replaced when a fails.
  const bool aFirst = system->getTemplates().begin().key() == "a";
  EXPECT_EQ(system->getTemplates().get("a").effect.ptr(), oldA);
  if (aFirst) {
    EXPECT_EQ(system->getTemplates().get("b").effect.ptr(), oldB);
  } else {
    EXPECT_EQ(system->getTemplates().get("b").effect->getEmitters().size(), 0);
  }
}

}  // namespace
