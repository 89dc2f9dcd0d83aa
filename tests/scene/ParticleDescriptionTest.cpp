// Particle description files: reading every value form, keys in any case, the optional keys, the written
// template read back equal at "%g" precision, large files, and the messages of damaged files and of the check.
#include <gtest/gtest.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>

#include <cstdio>
#include <string>

#include "ParticleTestSupport.h"

using hgr::ParticleSystem;
using lang::Ptr;
using math::Domain;
using math::float3;
using particletest::failure;
using particletest::Keys;
using particletest::read;
using particletest::validKeys;
using particletest::with;

namespace {

using Description = ParticleSystem::Description;

/// The float that "%g" makes of v, read back.
float g(float v) {
  // "%g" keeps six significant digits, so 64 bytes always suffice. Printing through double and
  // reading back with strtof gives exactly the float that a written-then-read file holds; for
  // example, 0.123456789 prints as "0.123457".
  char buf[64];
  snprintf(buf, sizeof(buf), "%g", double(v));
  return strtof(buf, nullptr);
}

// Writes the description into memory and returns the bytes as text, so tests can search for
// written lines and compare two writes.
std::string written(const Description& d) {
  io::ByteArrayOutputStream out;
  d.write(&out);
  // The length comes from size(), the count of bytes written, rather than from the array's own
  // extent.
  return std::string(reinterpret_cast<const char*>(out.array().data()), size_t(out.size()));
}

// Checks the type and only the first parameters.size() parameters; any later ones go unchecked,
// which is why the extra-number test checks parameter 3 on its own.
void expectDomain(const Domain& d, Domain::DomainType type, std::vector<float> parameters) {
  EXPECT_EQ(d.type(), type);
  for (size_t i = 0; i < parameters.size(); ++i) EXPECT_EQ(d.getParameter(int(i)), parameters[i]) << i;
}

// a is the read-back domain and b the one it was written from; b's parameters are passed through g
// because the file stores them at "%g" precision. How many parameters are compared depends on a's
// type.
void expectSameDomain(const Domain& a, const Domain& b, const char* key) {
  EXPECT_EQ(a.type(), b.type()) << key;
  for (int i = 0; i < Domain::getParameterCount(a.type()); ++i)
    EXPECT_EQ(a.getParameter(i), g(b.getParameter(i))) << key << " parameter " << i;
}

}  // namespace

// Reads the support file's valid key set and checks that each kind of value lands in its field:
// domains of several types, booleans, vectors, enum words and texts.
TEST(ParticleDescription, ReadsEveryValueForm) {
  Ptr<Description> d = read(validKeys());
  EXPECT_EQ(d->systemMaxEmissions, 3);
  expectDomain(d->systemRate, Domain::CONSTANT, {2});
  expectDomain(d->systemLifeTime, Domain::RANGE, {4, 5});
  expectDomain(d->emissionRate, Domain::RANGE, {10, 12});  // type words in any case
  expectDomain(d->emissionPosition, Domain::BOX, {-1, -2, -3, 1, 2, 3});
  expectDomain(d->particleStartVelocity, Domain::SPHERE, {0, 5, 0, 1, 2});
  expectDomain(d->particleEndColor, Domain::LINE, {0, 0, 0, 1, 1, 1});
  EXPECT_FALSE(d->particleAlignedToUserNormal);
  EXPECT_EQ(d->particleUserNormal, float3(0, 0, 1));
  // FLOAT_EQ allows a few units in the last place, because -9.8 has no exact float, unlike the
  // exact comparisons around it.
  EXPECT_FLOAT_EQ(d->gravity, -9.8f);
  EXPECT_EQ(d->wind, float3(0.5f, 0, 0.25f));
  // Compared exactly, because 12.5 is exact in binary.
  EXPECT_EQ(d->textureFrameRate, 12.5f);
  EXPECT_EQ(d->textureFrames, 4);
  EXPECT_EQ(d->textureAnimation, ParticleSystem::AnimationType::LOOP);
  EXPECT_EQ(d->textureView, ParticleSystem::ViewType::WORLDUP);
  EXPECT_EQ(d->emissionLimitKill, ParticleSystem::KillType::OLDEST);
  EXPECT_EQ(d->systemLimitKill, ParticleSystem::KillType::NONE);
  EXPECT_TRUE(d->particleUpdateAlways);
  EXPECT_EQ(d->textureName, "spark.tga");
  EXPECT_EQ(d->shaderName, "particle");
  // check throws on a bad value, and gtest then fails the test, so reaching the end means the
  // valid keys pass the check.
  d->check("x.prs");
}

// with(keys, name, nullptr) drops a key and with(keys, name, text) replaces its value; this test
// drops keys, re-adds one in upper case and adds trailing junk.
TEST(ParticleDescription, KeysInAnyCaseOptionalKeysAndExtraNumbers) {
  // The key is dropped and added back in upper case, so the read only finds 7 if key lookup
  // ignores case.
  Keys keys = with(validKeys(), "systemMaxEmissions", nullptr);
  keys.emplace_back("SYSTEMMAXEMISSIONS", "7");
  // Both keys are optional; without them the fields read false and (0, 1, 0), as asserted below.
  keys = with(with(keys, "particleAlignedToUserNormal", nullptr), "particleUserNormal", nullptr);
  keys = with(keys, "systemRate", "constant 5");
  keys = with(keys, "emissionPosition", "POINT 1 2 3 4");  // the extra number is ignored
  keys = with(keys, "wind", "1 2 3 and more");
  // An unknown key causes no error.
  keys = with(keys, "unknownKey", "whatever");
  Ptr<Description> d = read(keys);
  EXPECT_EQ(d->systemMaxEmissions, 7);
  EXPECT_FALSE(d->particleAlignedToUserNormal);
  EXPECT_EQ(d->particleUserNormal, float3(0, 1, 0));
  expectDomain(d->systemRate, Domain::CONSTANT, {5});
  expectDomain(d->emissionPosition, Domain::POINT, {1, 2, 3});
  // POINT takes three parameters, so the fourth number is never stored and parameter 3 stays 0.
  EXPECT_EQ(d->emissionPosition.getParameter(3), 0.f);
  EXPECT_EQ(d->wind, float3(1, 2, 3));
}

// Reads values chosen to lose digits under "%g", writes them, checks headings and sample lines in
// the text, then reads the text back and compares every field with the original rounded through g.
TEST(ParticleDescription, WrittenTemplateReadsBackEqual) {
  Keys keys = validKeys();
  keys = with(keys, "systemRate", "CONSTANT 0.123456789");
  keys = with(keys, "particleStartVelocity", "TRIANGLE 1 2 3 4 5 6 7.77777777 8 9");
  // A lower-case type word with an underscore must survive the round trip as the same domain type.
  keys = with(keys, "emissionPosition", "circle_2d 1 2 3 4");
  keys = with(keys, "particleStartPosition", "NONE");
  keys = with(keys, "gravity", "-9.80665");
  keys = with(keys, "wind", "1e-7 -123456.7 3.333333333");
  keys = with(keys, "particleAlignedToUserNormal", "true");
  keys = with(keys, "particleUserNormal", "0.577 0.577 0.577");
  // RANDOM and CAMERAUP differ from the valid keys' LOOP and WORLDUP, so the comparisons after
  // reading back show that the enum words are really written.
  keys = with(keys, "textureAnimation", "RANDOM");
  keys = with(keys, "textureView", "CAMERAUP");
  // The space inside the name shows that a text value keeps everything to the end of the line, not
  // just its first word.
  keys = with(keys, "textureName", "fx/spark frames.tga");
  Ptr<Description> original = read(keys);
  const std::string text = written(*original);

  // Each section heading is written as three lines: the title between two lines of dashes of the
  // same length.
  for (const char* title :
       {"-- System properties --", "-- Particle emission properties --", "-- Particle properties --",
        "-- Particle bitmap animation --", "-- Forces affecting particles --"}) {
    const std::string dashes(strlen(title), '-');
    EXPECT_NE(text.find(dashes + "\n" + title + "\n" + dashes + "\n"), std::string::npos) << title;
  }
  // Each key line is preceded by a "-- " line describing the key.
  EXPECT_NE(text.find("\n-- Maximum number of simultaneous emissions\nsystemMaxEmissions = 3\n"), std::string::npos);
  // Domain lines end with a space after the last parameter, and 0.123456789 appears as 0.123457.
  EXPECT_NE(text.find("\nsystemRate = CONSTANT 0.123457 \n"), std::string::npos);
  EXPECT_NE(text.find("\nparticleStartPosition = NONE \n"), std::string::npos);
  EXPECT_NE(text.find("\nparticleUpdateAlways = true\n"), std::string::npos);
  // The parameter list of each domain type is written as a comment line, as for SPHERE here.
  EXPECT_NE(text.find("-- SPHERE x y z inradius outradius \n"), std::string::npos);
  // The text starts with a comment line, not with a key.
  EXPECT_EQ(text.compare(0, 2, "--"), 0);

  // back starts as a fresh Description, so every field compared below can only have come from the
  // written text.
  Ptr<Description> back = new Description();
  // The name given to the stream is the one that read and check quote in their messages.
  particletest::NamedStream in(text, "written.prs");
  back->read(&in);
  back->check("written.prs");

  EXPECT_EQ(back->systemMaxEmissions, original->systemMaxEmissions);
  EXPECT_EQ(back->emissionMaxParticles, original->emissionMaxParticles);
  // Pairs each domain key with a pointer to member, so one loop compares all twenty domains and
  // labels any failure with the key.
  const struct {
    const char* key;
    const Domain Description::*field;
  } domains[] = {
      {"systemRate", &Description::systemRate},
      {"systemStopTime", &Description::systemStopTime},
      {"systemLifeTime", &Description::systemLifeTime},
      {"emissionRate", &Description::emissionRate},
      {"emissionStopTime", &Description::emissionStopTime},
      {"emissionLifeTime", &Description::emissionLifeTime},
      {"emissionPosition", &Description::emissionPosition},
      {"particleLifeTime", &Description::particleLifeTime},
      {"particleStartVelocity", &Description::particleStartVelocity},
      {"particleStartPosition", &Description::particleStartPosition},
      {"particleStartSize", &Description::particleStartSize},
      {"particleEndSize", &Description::particleEndSize},
      {"particleStartAlpha", &Description::particleStartAlpha},
      {"particleEndAlpha", &Description::particleEndAlpha},
      {"particleStartColor", &Description::particleStartColor},
      {"particleEndColor", &Description::particleEndColor},
      {"particleSpriteElasticity", &Description::particleSpriteElasticity},
      {"particleSpriteRotation", &Description::particleSpriteRotation},
      {"particleSpriteStartRotationSpeed", &Description::particleSpriteStartRotationSpeed},
      {"particleSpriteEndRotationSpeed", &Description::particleSpriteEndRotationSpeed},
  };
  // ->* picks the same member out of both descriptions.
  for (const auto& d : domains) expectSameDomain(back.ptr()->*d.field, original.ptr()->*d.field, d.key);
  EXPECT_EQ(back->systemRate.getParameter(0), 0.123457f);
  EXPECT_EQ(back->particleAlignedToUserNormal, true);
  // Compared exactly, because 0.577 written with "%g" reads back as the same float.
  EXPECT_EQ(back->particleUserNormal, original->particleUserNormal);
  EXPECT_EQ(back->gravity, g(original->gravity));
  // Each component goes through "%g": -123456.7 prints as -123457, so the read value is -123457,
  // not the original.
  EXPECT_EQ(back->wind, float3(g(1e-7f), g(-123456.7f), g(3.333333333f)));
  EXPECT_EQ(back->textureFrameRate, original->textureFrameRate);
  EXPECT_EQ(back->textureFrames, original->textureFrames);
  EXPECT_EQ(back->textureAnimation, ParticleSystem::AnimationType::RANDOM);
  EXPECT_EQ(back->textureView, ParticleSystem::ViewType::CAMERAUP);
  EXPECT_EQ(back->emissionLimitKill, original->emissionLimitKill);
  EXPECT_EQ(back->systemLimitKill, original->systemLimitKill);
  EXPECT_EQ(back->particleUpdateAlways, original->particleUpdateAlways);
  EXPECT_EQ(back->textureName, "fx/spark frames.tga");
  EXPECT_EQ(back->shaderName, original->shaderName);

  // Writing what was read back gives the same text.
  EXPECT_EQ(written(*back), text);
}

// A value of ";" reads as an empty text, and an empty text is written as ";", so it reads back
// empty again.
TEST(ParticleDescription, EmptyTextsReadBackEmpty) {
  Ptr<Description> d = read(with(validKeys(), "textureName", ";"));
  EXPECT_TRUE(d->textureName.isEmpty());
  const std::string text = written(*d);
  EXPECT_NE(text.find("\ntextureName = ;\n"), std::string::npos);
  Ptr<Description> back = new Description();
  particletest::NamedStream in(text, "written.prs");
  back->read(&in);
  EXPECT_TRUE(back->textureName.isEmpty());
  // The key after the empty one still reads normally.
  EXPECT_EQ(back->shaderName, "particle");
}

// Pads the keys with more than 200000 bytes of comment lines on each side; read must still find
// every key and pass check.
TEST(ParticleDescription, FilesLargerThanTheScratchHeapRead) {
  Keys keys = validKeys();
  std::string padding;
  while (padding.size() < 200000) padding += "-- a long comment line that pads the description file out\n";
  std::string big = padding + particletest::text(keys) + padding;
  Ptr<Description> d = new Description();
  particletest::NamedStream in(big, "big.prs");
  d->read(&in);
  d->check("big.prs");
  EXPECT_EQ(d->shaderName, "particle");
}

// Each case damages one key of the valid set and expects the whole exception message. Keys appear
// in lower case, and the wording differs by value kind, so each kind has its own case.
TEST(ParticleDescription, DamagedFilesGiveTheirMessages) {
  const Keys v = validKeys();
  struct {
    Keys keys;
    const char* expected;
  } cases[] = {
      {with(v, "systemMaxEmissions", nullptr), "Failed to parse number, no key systemmaxemissions in \"test.prs\""},
      {with(v, "systemMaxEmissions", "2.5"),
       "Failed to parse integer systemmaxemissions from \"test.prs\" (number is not integer)"},
      {with(v, "gravity", ".e"), "Failed to parse number gravity from \"test.prs\""},
      {with(v, "particleUpdateAlways", "maybe"), "Failed to parse boolean particleupdatealways from \"test.prs\""},
      {with(v, "particleAlignedToUserNormal", "sometimes"),
       "Failed to parse boolean particlealignedtousernormal from \"test.prs\""},
      {with(v, "wind", "1 . 2"), "Failed to parse 3-vector wind in file test.prs"},
      {with(v, "wind", "1 2 .e"), "Failed to parse 3-vector wind in file test.prs"},
      {with(v, "wind", nullptr), "Failed to parse 3-vector wind in file test.prs"},
      {with(v, "particleUserNormal", "0 1e+ 0"), "Failed to parse 3-vector particleusernormal in file test.prs"},
      {with(v, "systemRate", ";"), "Failed to value domain type string from variable systemrate in file test.prs"},
      {with(v, "systemRate", nullptr), "Failed to value domain type string from variable systemrate in file test.prs"},
      {with(v, "particleStartPosition", "CIRCLE 1 2"),
       "Invalid value domain type string in variable particlestartposition in file test.prs"},
      {with(v, "particleEndSize", "RANGE 1 ..5"), "Failed to parse value domain particleendsize in file test.prs"},
      {with(v, "textureAnimation", "loop"), "Failed to read AnimationType textureanimation from test.prs"},
      {with(v, "textureAnimation", nullptr), "Failed to read AnimationType textureanimation from test.prs"},
      {with(v, "emissionLimitKill", "YOUNGEST"), "Failed to read KillType emissionlimitkill from test.prs"},
      {with(v, "textureView", "SIDEUP"), "Failed to read ViewType textureview from test.prs"},
      {with(v, "textureName", nullptr), "Missing key texturename in particle system test.prs"},
      {with(v, "shaderName", nullptr), "Missing key shadername in particle system test.prs"},
      // The first bad key in reading order decides.
      {with(with(v, "shaderName", nullptr), "systemRate", "BLOB"),
       "Invalid value domain type string in variable systemrate in file test.prs"},
  };
  // failure gives the message that reading or checking the keys produced; the file name in these
  // messages is "test.prs".
  for (const auto& c : cases) EXPECT_EQ(failure(c.keys), c.expected);
}

// The first table reads and checks keys and expects "" where the values pass; the second table
// spoils fields of a description that has already been read.
TEST(ParticleDescription, CheckRangesAndCombinations) {
  const Keys v = validKeys();
  struct {
    Keys keys;
    const char* expected;
  } cases[] = {
      {with(v, "systemMaxEmissions", "10922"), ""},
      {with(v, "systemMaxEmissions", "10923"),
       "Invalid value in \"checked.prs\": SystemMaxEmissions=10923 (out-of-range, max is 10922)"},
      {with(v, "systemMaxEmissions", "0"),
       "Invalid value in \"checked.prs\": SystemMaxEmissions=0 (out-of-range, max is 10922)"},
      {with(v, "emissionMaxParticles", "10922"), ""},
      {with(v, "emissionMaxParticles", "10923"),
       "Invalid value in \"checked.prs\": MaxParticles=10923 (out-of-range, max is 10922)"},
      {with(v, "emissionMaxParticles", "-4"),
       "Invalid value in \"checked.prs\": MaxParticles=-4 (out-of-range, max is 10922)"},
      {with(v, "textureFrames", "16"), ""},
      {with(v, "textureFrames", "1"), ""},
      {with(v, "textureFrames", "65536"), ""},
      {with(v, "textureFrames", "66049"),
       "Invalid value in \"checked.prs\": TextureFrames=66049 (out-of-range, max is 65536)"},
      {with(v, "textureFrames", "2147395600"),
       "Invalid value in \"checked.prs\": TextureFrames=2147395600 (out-of-range, max is 65536)"},
      {with(v, "textureFrames", "2147483647"),
       "Invalid value in \"checked.prs\": TextureFrames=2147483647 (not square of integer)"},
      {with(v, "textureFrames", "8"), "Invalid value in \"checked.prs\": TextureFrames=8 (not square of integer)"},
      {with(v, "textureFrames", "0"), "Invalid value in \"checked.prs\": TextureFrames=0 (not square of integer)"},
      {with(v, "textureFrameRate", "100"), ""},
      {with(v, "textureFrameRate", "0"), ""},
      {with(v, "textureFrameRate", "100.5"),
       "Invalid value in \"checked.prs\": textureFrameRate=100.5 (out-of-range 0-100)"},
      {with(v, "textureFrameRate", "-1"), "Invalid value in \"checked.prs\": textureFrameRate=-1 (out-of-range 0-100)"},
      // Elasticity against rotation: only CONSTANT 0 counts as off, and the end speed does not count.
      {with(with(with(with(v, "particleSpriteElasticity", "CONSTANT 0.1"), "particleSpriteRotation", "CONSTANT 0"),
                 "particleSpriteStartRotationSpeed", "CONSTANT 0"),
            "particleSpriteEndRotationSpeed", "CONSTANT 45"),
       ""},
      {with(with(with(v, "particleSpriteElasticity", "CONSTANT 0.1"), "particleSpriteRotation", "RANGE 0 0"),
            "particleSpriteStartRotationSpeed", "CONSTANT 0"),
       "Invalid combination in \"checked.prs\": Sprite rotation and elasticity are mutually exclusive"},
      {with(with(with(with(v, "particleSpriteElasticity", "RANGE 0 0"), "particleSpriteRotation", "CONSTANT 0"),
                 "particleSpriteStartRotationSpeed", "CONSTANT 0"),
            "particleAlignedToUserNormal", "yes"),
       "Invalid combination in \"checked.prs\": particleAlignedToUserNormal and elasticity are mutually exclusive"},
  };
  // For textureFrames, 66049 is 257 squared and 2147395600 is 46340 squared, so both fail on
  // range. 2147483647, 8 and 0 get the square message instead, so 0 does not count as a square.
  // For rotation, only CONSTANT 0 counts as off; RANGE 0 0 is still rotation or elasticity.
  for (const auto& c : cases) EXPECT_EQ(failure(c.keys), c.expected);

  // The kill, animation and view checks see values that only an unread description can hold.
  struct {
    // Sets one field to UNSET after a successful read; reading refuses unknown words, so the file
    // itself cannot produce UNSET.
    void (*spoil)(Description&);
    // These messages contain two spaces after "value", and the match is exact.
    const char* expected;
  } unset[] = {
      {[](Description& x) { x.systemLimitKill = ParticleSystem::KillType::UNSET; },
       "Invalid value  in \"checked.prs\": systemLimitKill invalid"},
      {[](Description& x) { x.emissionLimitKill = ParticleSystem::KillType::UNSET; },
       "Invalid value  in \"checked.prs\": emissionLimitKill invalid"},
      {[](Description& x) { x.textureAnimation = ParticleSystem::AnimationType::UNSET; },
       "Invalid value  in \"checked.prs\": textureAnimation invalid"},
      {[](Description& x) { x.textureView = ParticleSystem::ViewType::UNSET; },
       "Invalid value  in \"checked.prs\": particleView invalid"},
  };
  // Each case reads a fresh description, so a spoilt field never carries into the next case.
  for (const auto& u : unset) {
    Ptr<Description> spoilt = read(validKeys());
    u.spoil(*spoilt);
    try {
      spoilt->check("checked.prs");
      // Reached only if check returned normally; the expected message is printed as the failure.
      ADD_FAILURE() << u.expected;
    } catch (const io::IOException& e) {
      EXPECT_EQ(particletest::message(e), u.expected);
    }
  }
}

// The stream's available() reports ten bytes more than it delivers; read must throw an IOException
// that names the stream.
TEST(ParticleDescription, ShortReadIsRefused) {
  // A stream that promises more bytes than it delivers.
  class Promising : public particletest::NamedStream {
   public:
    Promising() : particletest::NamedStream(particletest::text(validKeys()), "promising.prs") {}
    // Only the byte count is changed; the data itself comes from NamedStream unchanged.
    int available() const override { return NamedStream::available() + 10; }
  };
  Promising in;
  Ptr<Description> d = new Description();
  try {
    d->read(&in);
    // Reached only if read returned without throwing.
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(particletest::message(e), "Failed to read particle system promising.prs");
  }
}

// The converters match exact upper-case words: lower case, the empty string and a trailing space
// all give UNSET.
TEST(ParticleDescription, WordConvertersAndFreshDescription) {
  EXPECT_EQ(ParticleSystem::toKillType("OLDEST"), ParticleSystem::KillType::OLDEST);
  EXPECT_EQ(ParticleSystem::toKillType("oldest"), ParticleSystem::KillType::UNSET);
  EXPECT_EQ(ParticleSystem::toAnimationType("RANDOM"), ParticleSystem::AnimationType::RANDOM);
  EXPECT_EQ(ParticleSystem::toAnimationType(""), ParticleSystem::AnimationType::UNSET);
  EXPECT_EQ(ParticleSystem::toViewType("WORLDUP"), ParticleSystem::ViewType::WORLDUP);
  EXPECT_EQ(ParticleSystem::toViewType("WORLDUP "), ParticleSystem::ViewType::UNSET);
  // Pins the numeric values of the UNSET members.
  EXPECT_EQ(int(ParticleSystem::KillType::UNSET), 3);
  EXPECT_EQ(int(ParticleSystem::ViewType::UNSET), 2);

  // A default-constructed description has NONE as the system kill type but UNSET for animation and
  // view, so check refuses it until a file has been read.
  Description fresh;
  EXPECT_EQ(fresh.systemMaxEmissions, 0);
  EXPECT_EQ(fresh.systemLimitKill, ParticleSystem::KillType::NONE);
  EXPECT_EQ(fresh.textureAnimation, ParticleSystem::AnimationType::UNSET);
  EXPECT_EQ(fresh.textureView, ParticleSystem::ViewType::UNSET);
  // The texture and shader pointers start null; read only fills the names, and the render tests
  // set the pointers by hand.
  EXPECT_EQ(fresh.texture, nullptr);
  EXPECT_EQ(fresh.shader, nullptr);
  EXPECT_TRUE(fresh.textureName.isEmpty());
}
