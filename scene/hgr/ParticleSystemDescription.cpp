/*
 * Loads, validates and writes particle system descriptions as property text. read(InputStream)
 * pulls the whole stream into a NUL-terminated buffer, hands it to io::PropertyParser and fills
 * each field through typed read overloads; each overload throws io::IOException on a missing or
 * malformed key. check() is a separate pass over the filled fields. It enforces ranges and
 * mutually exclusive sprite settings, and it looks only at fields, so its verdict depends on
 * read() or the caller having filled them. write(OutputStream) emits the header text and then
 * sectioned, commented key lines through the static write overloads and the local writeSection and
 * writeLine helpers, in a form the reader accepts again.
 */
#include <hgr/ParticleSystemDescription.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <io/PropertyParser.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hgr {

namespace {

// Every failure in this file goes through here as an io::IOException; being noreturn, the code
// after a failed test never runs with the bad value.
[[noreturn]] void fail(const lang::Format& message) { lang::throwError(io::IOException(message)); }

// The first lines of every written template: what domains are and how their parameters are laid out.
const char* const TEMPLATE_HEADER =
    "--\n"
    "-- Particle system description\n"
    "--\n"
    "-- Particle systems are built on domains. A domain is a source range of random\n"
    "-- values: every particle property below is drawn from its domain when the\n"
    "-- particle (or the emission) is born. Scalar properties use the first\n"
    "-- coordinate of a sample, vector properties all three; 2D domains give z = 0.\n"
    "--\n"
    "-- Example: particles born inside a sphere of radius 4, all flying left:\n"
    "--   ParticleStartPosition = Sphere 0 0 0 0 4\n"
    "--   ParticleStartVelocity = Point -50 0 0        (a velocity of Point {-50,0,0})\n"
    "--\n"
    "-- Example: rain. Positions in a box of the sky, above everything, falling\n"
    "-- straight down and stretched along their motion:\n"
    "--   ParticleStartPosition = Box -100 50 -100 100 60 100\n"
    "--   ParticleStartVelocity = Point 0 -1 0         (a velocity of Point(0,-1,0))\n"
    "--   Gravity = -9.8\n"
    "--   ParticleSpriteElasticity = Constant 0.1\n"
    "--\n"
    "-- Domain types and their parameters:\n"
    "--\n"
    "-- CONSTANT x \n"
    "--   (CONSTANT -1 means infinity if only positive values are expected)\n"
    "-- RANGE begin end \n"
    "-- POINT x y z \n"
    "-- SPHERE x y z inradius outradius \n"
    "-- LINE x1 y1 z1 x2 y2 z2 \n"
    "-- BOX minx miny minz maxx maxy maxz \n"
    "-- CYLINDER x1 y1 z1 x2 y2 z2 inradius outradius \n"
    "-- DISK ox oy oz nx ny nz inradius outradius \n"
    "-- RECTANGLE ox oy oz ux uy uz vx vy vz \n"
    "-- TRIANGLE vx0 vy0 vz0 vx1 vy1 vz1 vx2 vy2 vz2 \n"
    "--\n"
    "-- Parameter names:\n"
    "--   inradius, outradius      minimum and maximum radius of birth\n"
    "--   x1 y1 z1, x2 y2 z2       start and end points\n"
    "--   ox oy oz                 origin\n"
    "--   nx ny nz                 plane normal\n"
    "--   ux uy uz                 vector from the origin to the 'horizontal' edge\n"
    "--   vx vy vz                 vector from the origin to the 'vertical' edge\n"
    "--   vx0 ... vz2              the triangle's three vertices\n"
    "--\n"
    "-- Domain type words may be written in any case; the words of NONE/OLDEST/RANDOM,\n"
    "-- LOOP/LIFE/RANDOM and CAMERAUP/WORLDUP must be written in upper case.\n"
    "-- Times are in seconds, angles in degrees.\n"
    "--\n"
    "\n";

// Frames a title between two rows of dashes as long as the title: the 23-character "-- System
// properties --" gets two rows of 23 dashes. All three lines start with "--", so the property
// reader takes them as comments. Every section but the first is preceded by an empty line.
void writeSection(io::OutputStream* out, const char* title, bool first) {
  const lang::String dashes(lang::String().assign(int(strlen(title)), '-'));
  if (!first) ParticleSystem::Description::write(out, "\n");
  ParticleSystem::Description::write(out, dashes.c_str());
  ParticleSystem::Description::write(out, "\n");
  ParticleSystem::Description::write(out, title);
  ParticleSystem::Description::write(out, "\n");
  ParticleSystem::Description::write(out, dashes.c_str());
  ParticleSystem::Description::write(out, "\n");
}

// Declared apart from the definition so the printf format attribute lets the compiler check each
// format string against its arguments.
void writeLine(io::OutputStream* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a 1024-byte stack buffer and writes only the characters that actually landed in it.
void writeLine(io::OutputStream* out, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // A negative result is a formatting error, and then nothing is written.
  if (n < 0) return;
  // vsnprintf returns the full length it would have produced, so a 1500-character line is clipped
  // to the 1023 characters that fit before the terminating NUL.
  if (n >= int(sizeof(line))) n = int(sizeof(line)) - 1;
  out->write(line, n);
}

}  // namespace

// Kill types start at NONE, but textureAnimation and textureView start UNSET, and
// systemMaxEmissions, emissionMaxParticles and textureFrames start at 0. check() therefore rejects
// a default-constructed description until these fields are filled.
ParticleSystem::Description::Description()
    : systemMaxEmissions(0),
      emissionMaxParticles(0),
      particleAlignedToUserNormal(false),
      gravity(0.f),
      textureFrameRate(0.f),
      textureFrames(0),
      textureAnimation(AnimationType::UNSET),
      textureView(ViewType::UNSET),
      emissionLimitKill(KillType::NONE),
      systemLimitKill(KillType::NONE),
      particleUpdateAlways(false),
      frameSize(0.f) {}

void ParticleSystem::Description::read(io::InputStream* in) {
  const lang::String name = in->toString();
  const int n = in->available();
  // A negative size means the stream cannot give its length. INT_MAX is refused because the buffer
  // size n + 1 would overflow.
  if (n < 0 || n == INT_MAX) fail(lang::Format("Failed to read particle system {0}", name));
  // The scratch heap serves files that fit in it; larger ones get bytes of their own.
  lang::ByteTempBuffer buffer(n + 1);
  // A read may return fewer bytes than asked, so the loop keeps going until n bytes have arrived;
  // a zero or negative return ends it early with got short of n.
  int got = 0;
  while (got < n) {
    const int r = in->read(buffer.data() + got, n - got);
    if (r <= 0) break;
    got += r;
  }
  // A short read is an error, so a truncated text is never parsed.
  if (got != n) fail(lang::Format("Failed to read particle system {0}", name));
  // The parser is given a C string, so the spare byte holds the terminator.
  buffer.data()[n] = 0;

  // Keys are read one after another in lower case. The first missing or malformed key throws, and
  // the fields read before it stay assigned.
  io::PropertyParser parser(lang::String(buffer.data()), name);
  read(parser, systemMaxEmissions, "systemmaxemissions");
  read(parser, systemRate, "systemrate");
  read(parser, systemStopTime, "systemstoptime");
  read(parser, systemLifeTime, "systemlifetime");
  read(parser, emissionMaxParticles, "emissionmaxparticles");
  read(parser, emissionRate, "emissionrate");
  read(parser, emissionStopTime, "emissionstoptime");
  read(parser, emissionLifeTime, "emissionlifetime");
  read(parser, emissionPosition, "emissionposition");
  // Only these two keys may be absent: absence gives false and the normal 0 1 0.
  readOpt(parser, particleAlignedToUserNormal, "particlealignedtousernormal", false);
  readOpt(parser, particleUserNormal, "particleusernormal", math::float3(0.f, 1.f, 0.f));
  read(parser, particleLifeTime, "particlelifetime");
  read(parser, particleStartVelocity, "particlestartvelocity");
  read(parser, particleStartPosition, "particlestartposition");
  read(parser, particleStartSize, "particlestartsize");
  read(parser, particleEndSize, "particleendsize");
  read(parser, particleStartAlpha, "particlestartalpha");
  read(parser, particleEndAlpha, "particleendalpha");
  read(parser, particleStartColor, "particlestartcolor");
  read(parser, particleEndColor, "particleendcolor");
  read(parser, particleSpriteElasticity, "particlespriteelasticity");
  read(parser, particleSpriteRotation, "particlespriterotation");
  read(parser, particleSpriteStartRotationSpeed, "particlespritestartrotationspeed");
  read(parser, particleSpriteEndRotationSpeed, "particlespriteendrotationspeed");
  read(parser, gravity, "gravity");
  read(parser, wind, "wind");
  read(parser, textureFrameRate, "textureframerate");
  read(parser, textureFrames, "textureframes");
  read(parser, textureAnimation, "textureanimation");
  read(parser, textureView, "textureview");
  read(parser, emissionLimitKill, "emissionlimitkill");
  read(parser, systemLimitKill, "systemlimitkill");
  read(parser, particleUpdateAlways, "particleupdatealways");
  read(parser, textureName, "texturename");
  read(parser, shaderName, "shadername");
}

// A missing key throws with both the key and the file name; a present value is copied as written.
void ParticleSystem::Description::read(const io::PropertyParser& parser, lang::String& value, const char* key) {
  const char* text = parser.getString(key);
  if (!text) fail(lang::Format("Missing key {0} in particle system {1}", key, parser.name()));
  value = text;
}

// No presence check here; a missing or malformed number is handled by the parser's getFloat.
void ParticleSystem::Description::read(const io::PropertyParser& parser, float& value, const char* key) {
  value = parser.getFloat(key);
}

void ParticleSystem::Description::read(const io::PropertyParser& parser, bool& value, const char* key) {
  value = parser.getBoolean(key);
}

void ParticleSystem::Description::read(const io::PropertyParser& parser, int& value, const char* key) {
  value = parser.getInt(key);
}

// Parses three numbers in sequence, each starting where the previous one ended, so "1 2 3" gives
// (1, 2, 3). Text after the third number is not examined.
void ParticleSystem::Description::read(const io::PropertyParser& parser, math::float3& value, const char* key) {
  const char* found = parser.getString(key);
  // A missing key fails with the same message as a malformed one.
  if (!found) fail(lang::Format("Failed to parse 3-vector {0} in file {1}", key, parser.name()));
  const lang::String text(found);
  const char* p = text.c_str();
  float v[3];
  for (float& component : v) {
    int error = 0;
    const char* end = p;
    // Any parse error throws; on success p moves to end, so the next component starts after this
    // one.
    component = lang::Float::parse(p, &end, &error);
    if (error != 0) fail(lang::Format("Failed to parse 3-vector {0} in file {1}", key, parser.name()));
    p = end;
  }
  value = math::float3(v[0], v[1], v[2]);
}

// A missing key and an unknown word both give UNSET and throw, so a successful read never stores
// UNSET.
void ParticleSystem::Description::read(const io::PropertyParser& parser, AnimationType& value, const char* key) {
  const char* text = parser.getString(key);
  value = text ? toAnimationType(text) : AnimationType::UNSET;
  if (value == AnimationType::UNSET)
    fail(lang::Format("Failed to read AnimationType {0} from {1}", key, parser.name()));
}

// Same pattern as the animation reader: no key or an unknown word ends as UNSET and throws.
void ParticleSystem::Description::read(const io::PropertyParser& parser, KillType& value, const char* key) {
  const char* text = parser.getString(key);
  value = text ? toKillType(text) : KillType::UNSET;
  if (value == KillType::UNSET) fail(lang::Format("Failed to read KillType {0} from {1}", key, parser.name()));
}

// Same pattern again for the view type.
void ParticleSystem::Description::read(const io::PropertyParser& parser, ViewType& value, const char* key) {
  const char* text = parser.getString(key);
  value = text ? toViewType(text) : ViewType::UNSET;
  if (value == ViewType::UNSET) fail(lang::Format("Failed to read ViewType {0} from {1}", key, parser.name()));
}

// A missing key becomes an empty text, so its failure surfaces at the word scan below as a missing
// domain type.
void ParticleSystem::Description::read(const io::PropertyParser& parser, math::Domain& value, const char* key) {
  const char* found = parser.getString(key);
  const lang::String text(found ? found : "");
  char word[256];
  const char* p = text.c_str();
  // scanString takes the type word into the 256-byte buffer and moves p past it; a zero result, as
  // for an empty value, throws.
  if (lang::String::scanString(p, word, int(sizeof(word)), &p) == 0)
    fail(lang::Format("Failed to value domain type string from variable {0} in file {1}", key, parser.name()));
  // The word is upper-cased first, so "Sphere" and "SPHERE" match alike; DOMAIN_TYPE_COUNT is the
  // answer for an unknown word.
  const math::Domain::DomainType type = math::Domain::toDomainType(lang::String(word).toUpperCase().c_str());
  if (type == math::Domain::DOMAIN_TYPE_COUNT)
    fail(lang::Format("Invalid value domain type string in variable {0} in file {1}", key, parser.name()));
  // The domain is reset before its type is set, so no parameter of the previous value survives.
  value = math::Domain();
  value.setType(type);
  // Exactly as many numbers as the type takes are parsed: "Sphere 0 0 0 0 4" reads five
  // parameters. Further numbers are ignored, and a parse error on any of the five throws.
  const int count = math::Domain::getParameterCount(type);
  for (int i = 0; i < count; ++i) {
    int error = 0;
    const char* end = p;
    const float parameter = lang::Float::parse(p, &end, &error);
    if (error != 0) fail(lang::Format("Failed to parse value domain {0} in file {1}", key, parser.name()));
    value.setParameter(i, parameter);
    p = end;
  }
}

// Only a present key is parsed, so a malformed present value still throws through read(); absence
// gives defaultValue.
void ParticleSystem::Description::readOpt(const io::PropertyParser& parser, bool& value, const char* key,
                                          bool defaultValue) {
  if (parser.hasKey(key))
    read(parser, value, key);
  else
    value = defaultValue;
}

void ParticleSystem::Description::readOpt(const io::PropertyParser& parser, math::float3& value, const char* key,
                                          const math::float3& defaultValue) {
  if (parser.hasKey(key))
    read(parser, value, key);
  else
    value = defaultValue;
}

// Tests fields in a fixed order and throws on the first violation, naming fileName.
void ParticleSystem::Description::check(const lang::String& fileName) const {
  if (systemMaxEmissions < 1 || systemMaxEmissions > MAX_COUNT)
    fail(lang::Format("Invalid value in \"{0}\": SystemMaxEmissions={1} (out-of-range, max is {2})", fileName,
                      systemMaxEmissions, MAX_COUNT));
  // Kill types start at NONE and read() never stores UNSET, so this catches only a value set to
  // UNSET directly.
  if (systemLimitKill == KillType::UNSET)
    fail(lang::Format("Invalid value  in \"{0}\": systemLimitKill invalid", fileName));
  if (emissionMaxParticles < 1 || emissionMaxParticles > MAX_COUNT)
    fail(lang::Format("Invalid value in \"{0}\": MaxParticles={1} (out-of-range, max is {2})", fileName,
                      emissionMaxParticles, MAX_COUNT));
  if (emissionLimitKill == KillType::UNSET)
    fail(lang::Format("Invalid value  in \"{0}\": emissionLimitKill invalid", fileName));

  // A domain counts as off only when it is CONSTANT with parameter 0; RANGE 0 0 or CONSTANT 0.0001
  // counts as on.
  const auto isConstantZero = [](const math::Domain& d) {
    return d.type() == math::Domain::CONSTANT && d.getParameter(0) == 0.f;
  };
  const bool elasticity = !isConstantZero(particleSpriteElasticity);
  // Rotation counts as on if either the initial rotation or the start rotation speed is not
  // constant zero; particleSpriteEndRotationSpeed is not considered. Example: elasticity CONSTANT
  // 0.1 with rotation and start speed both CONSTANT 0 passes, but adding rotation CONSTANT 45
  // throws.
  const bool rotation = !(isConstantZero(particleSpriteRotation) && isConstantZero(particleSpriteStartRotationSpeed));
  if (elasticity && rotation)
    fail(lang::Format("Invalid combination in \"{0}\": Sprite rotation and elasticity are mutually exclusive",
                      fileName));
  if (elasticity && particleAlignedToUserNormal)
    fail(lang::Format(
        "Invalid combination in \"{0}\": particleAlignedToUserNormal and elasticity are mutually exclusive", fileName));
  // Written as a negated range test, so a NaN rate, for which every comparison is false, is
  // rejected as well.
  if (!(textureFrameRate >= 0.f && textureFrameRate <= MAX_FRAME_RATE))
    fail(lang::Format("Invalid value in \"{0}\": textureFrameRate={1} (out-of-range 0-100)", fileName,
                      textureFrameRate));
  // The rounded square root catches counts that are not squares. 16 gives root 4.0, side 4, and 4
  // * 4 == 16. 15 gives 3.87 + 0.5, side 4, and 16 != 15, so it throws. Zero and negative counts
  // skip the root and fail.
  const long long side = textureFrames > 0 ? (long long)(std::sqrt(double(textureFrames)) + 0.5) : 0;
  if (textureFrames <= 0 || textureFrames != side * side)
    fail(lang::Format("Invalid value in \"{0}\": TextureFrames={1} (not square of integer)", fileName, textureFrames));
  // The frame table holds two floats per frame; more frames than a 256 x 256 grid is no texture.
  if (textureFrames > MAX_FRAMES)
    fail(lang::Format("Invalid value in \"{0}\": TextureFrames={1} (out-of-range, max is {2})", fileName, textureFrames,
                      MAX_FRAMES));
  // Both start UNSET in the constructor, so these fail when read() never filled them.
  if (textureAnimation == AnimationType::UNSET)
    fail(lang::Format("Invalid value  in \"{0}\": textureAnimation invalid", fileName));
  if (textureView == ViewType::UNSET) fail(lang::Format("Invalid value  in \"{0}\": particleView invalid", fileName));
}

// Writes the bytes of text without its terminating NUL.
void ParticleSystem::Description::write(io::OutputStream* out, const char* text) {
  out->write(text, int(strlen(text)));
}

// Each key line ends with its own newline, so the leading newline leaves an empty line before the
// comment. A help text that contains "\n-- " continues the comment over several lines, as some
// calls in write(out) do.
void ParticleSystem::Description::writeDescription(io::OutputStream* out, const lang::String& help) {
  write(out, "\n-- ");
  write(out, help.c_str());
  write(out, "\n");
}

// %g gives the short form, e.g. "0 1 0" for the default user normal, which the vector reader
// parses back.
void ParticleSystem::Description::write(io::OutputStream* out, const math::float3& value, const char* key,
                                        const char* help) {
  writeDescription(out, help);
  writeLine(out, "%s = %g %g %g\n", key, double(value.x), double(value.y), double(value.z));
}

// Goes through the raw text writer rather than writeLine, so a long name is not clipped at 1023
// characters.
void ParticleSystem::Description::write(io::OutputStream* out, const char* value, const char* key, const char* help) {
  writeDescription(out, help);
  write(out, key);
  write(out, " = ");
  // An empty value is closed by ';': the property reader would otherwise take the next line as the value.
  write(out, *value ? value : ";");
  write(out, "\n");
}

void ParticleSystem::Description::write(io::OutputStream* out, float value, const char* key, const char* help) {
  writeDescription(out, help);
  writeLine(out, "%s = %g\n", key, double(value));
}

void ParticleSystem::Description::write(io::OutputStream* out, bool value, const char* key, const char* help) {
  writeDescription(out, help);
  writeLine(out, "%s = %s\n", key, value ? "true" : "false");
}

void ParticleSystem::Description::write(io::OutputStream* out, int value, const char* key, const char* help) {
  writeDescription(out, help);
  writeLine(out, "%s = %d\n", key, value);
}

void ParticleSystem::Description::write(io::OutputStream* out, const math::Domain& value, const char* key,
                                        const char* help) {
  writeDescription(out, help);
  // value.toString() supplies the type word that the domain reader turns back into a type. Each
  // parameter follows with a trailing space, so a sphere line ends "0 4 " before the newline.
  writeLine(out, "%s = %s ", key, value.toString());
  // The count comes from the type, matching how many numbers the domain reader parses.
  const int count = math::Domain::getParameterCount(value.type());
  for (int i = 0; i < count; ++i) writeLine(out, "%g ", double(value.getParameter(i)));
  write(out, "\n");
}

// Writes the header and then five sections, with a comment and one line per key. The keys are
// camelCase, while read() looks them up in lower case through the parser's key matching.
void ParticleSystem::Description::write(io::OutputStream* out) const {
  write(out, TEMPLATE_HEADER);

  // The first section gets no empty line before it, since the header already ends with one.
  writeSection(out, "-- System properties --", true);
  write(out, systemMaxEmissions, "systemMaxEmissions", "Maximum number of simultaneous emissions");
  // Enumerations go out as text through toString, giving the words that their readers convert
  // back.
  write(out, toString(systemLimitKill), "systemLimitKill",
        "How emission limit is maintained, kill: NONE, OLDEST, RANDOM");
  write(out, systemRate, "systemRate", "Number of new emissions / second");
  write(out, systemStopTime, "systemStopTime", "Time after no more new emissions are launched");
  write(out, systemLifeTime, "systemLifeTime", "Lifetime of the whole system");

  writeSection(out, "-- Particle emission properties --", false);
  write(out, emissionMaxParticles, "emissionMaxParticles", "Maximum number of particles simultanously");
  write(out, toString(emissionLimitKill), "emissionLimitKill",
        "How max particle limit is maintained: kill NONE, OLDEST, RANDOM");
  write(out, emissionRate, "emissionRate", "Number of new particles / second launched by one emission");
  write(out, emissionStopTime, "emissionStopTime", "Time after no more new particles are emitted");
  write(out, emissionLifeTime, "emissionLifeTime", "Lifetime of particle emitter");
  write(out, emissionPosition, "emissionPosition", "Pivot point for the emissions");

  writeSection(out, "-- Particle properties --", false);
  write(out, particleLifeTime, "particleLifeTime", "Particle life time in seconds");
  write(out, particleAlignedToUserNormal, "particleAlignedToUserNormal",
        "If true then particles are aligned by user normal specified by the application instead of the camera");
  write(out, particleUserNormal, "particleUserNormal",
        "If particle is aligned to user normal, this is the default value if normal is not specified by the "
        "application");
  write(out, particleUpdateAlways, "particleUpdateAlways",
        "If true then particles are updated even though they are not visible. Note: Normally this should be set "
        "to false");
  write(out, particleStartPosition, "particleStartPosition", "Volume in which the particles are born");
  // Help texts carry "\n-- " so every continuation line stays a comment when the file is read
  // again.
  write(out, particleStartVelocity, "particleStartVelocity",
        "Start velocity of particle. The velocity domain works like the position domain: the\n"
        "-- length and direction of the start velocity are drawn from the domain, the vector\n"
        "-- taken to start at the origin");
  write(out, particleStartSize, "particleStartSize", "Start size of particle");
  write(out, particleEndSize, "particleEndSize", "Life time end size of particle");
  write(out, particleStartAlpha, "particleStartAlpha", "Start opacity of particle");
  write(out, particleEndAlpha, "particleEndAlpha", "End opacity of particle");
  write(out, particleStartColor, "particleStartColor", "Start color (R,G,B in range 0-1) of particle");
  write(out, particleEndColor, "particleEndColor", "End color (R,G,B in range 0-1) of particle");
  write(out, particleSpriteElasticity, "particleSpriteElasticity",
        "Particle sprite elasticity wrt particle velocity, set Constant(0) to disable (note that elasticity and "
        "rotation are mutually exclusive)");
  write(out, particleSpriteRotation, "particleSpriteRotation",
        "Particle sprite initial rotation (degrees) (note that elasticity and rotation are mutually exclusive)");
  write(out, particleSpriteStartRotationSpeed, "particleSpriteStartRotationSpeed",
        "Particle sprite initial rotation speed (degrees/sec)");
  write(out, particleSpriteEndRotationSpeed, "particleSpriteEndRotationSpeed",
        "Particle sprite end rotation speed (degrees/sec)");

  writeSection(out, "-- Particle bitmap animation --", false);
  write(out, toString(textureView), "textureView",
        "View mode: CAMERAUP, WORLDUP.\n"
        "-- With WORLDUP the up direction of a particle is the world's y axis, with CAMERAUP the\n"
        "-- camera's y axis. The view mode does not matter when elasticity is set, since the\n"
        "-- velocity then defines the up direction");
  // Names use the text overload, so an empty name is written as ";".
  write(out, textureName.c_str(), "textureName", "Texture bitmap file name");
  write(out, toString(textureAnimation), "textureAnimation",
        "Texture animation: LOOP, LIFE, RANDOM.\n"
        "-- LOOP plays the frames at the constant rate textureFrameRate, LIFE goes from the first\n"
        "-- frame to the last over the particle's life, RANDOM picks a random frame at the rate\n"
        "-- textureFrameRate");
  write(out, shaderName.c_str(), "shaderName", "Shader name used to render particles");
  write(out, textureFrameRate, "textureFrameRate", "Playback rate if TextureAnimation is LOOP");
  write(out, textureFrames, "textureFrames", "Number of frames embedded to texture (nxn grid)");

  writeSection(out, "-- Forces affecting particles --", false);
  write(out, gravity, "gravity", "Gravity affecting particles (m/s^2)");
  write(out, wind, "wind", "Wind affecting particles (m/s)");
}

}  // namespace hgr
