/*
 * Keeps in sm_current a mirror of the fixed-function state that GL holds, and sends a GL call only
 * where a wanted value differs from it. A pass's state block is filled by parse() from effect-file
 * key and value words. The words are matched against paired string and enum tables, then applied
 * to GL with begin(). The static setters change single items of the mirror the same way. The
 * mirror is only right while every change goes through this code; forceDefaults() rewrites both
 * the mirror and GL to the constructor's values so they agree again.
 */
#include <GLES2/gl2.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_State.h>
#include <lang/throwError.h>

#include <cstring>

using lang::String;

GLES2_State GLES2_State::sm_current;

// Each strings table ends with nullptr and matches its values table by index, so the two must keep
// the same order; the values table has no terminator entry.
const char* const GLES2_State::CullFaceStrings[] = {"FRONT", "BACK", "FRONT_AND_BACK", nullptr};
const unsigned short GLES2_State::CullFaceValues[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

const char* const GLES2_State::DepthFuncStrings[] = {"NEVER",   "ALWAYS", "LESS",     "LEQUAL", "EQUAL",
                                                     "GREATER", "GEQUAL", "NOTEQUAL", nullptr};
const unsigned short GLES2_State::DepthFuncValues[] = {GL_NEVER, GL_ALWAYS,  GL_LESS,   GL_LEQUAL,
                                                       GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};

const char* const GLES2_State::BlendEquationStrings[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT", nullptr};
const unsigned short GLES2_State::BlendEquationValues[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};

const char* const GLES2_State::BlendFuncSrcStrings[] = {"ZERO",
                                                        "ONE",
                                                        "DST_COLOR",
                                                        "ONE_MINUS_DST_COLOR",
                                                        "SRC_ALPHA_SATURATE",
                                                        "SRC_ALPHA",
                                                        "ONE_MINUS_SRC_ALPHA",
                                                        "DST_ALPHA",
                                                        "ONE_MINUS_DST_ALPHA",
                                                        nullptr};
const unsigned short GLES2_State::BlendFuncSrcValues[] = {GL_ZERO,
                                                          GL_ONE,
                                                          GL_DST_COLOR,
                                                          GL_ONE_MINUS_DST_COLOR,
                                                          GL_SRC_ALPHA_SATURATE,
                                                          GL_SRC_ALPHA,
                                                          GL_ONE_MINUS_SRC_ALPHA,
                                                          GL_DST_ALPHA,
                                                          GL_ONE_MINUS_DST_ALPHA};

const char* const GLES2_State::BlendFuncDstStrings[] = {"ZERO",      "ONE",
                                                        "SRC_COLOR", "ONE_MINUS_SRC_COLOR",
                                                        "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA",
                                                        "DST_ALPHA", "ONE_MINUS_DST_ALPHA",
                                                        nullptr};
const unsigned short GLES2_State::BlendFuncDstValues[] = {GL_ZERO,      GL_ONE,
                                                          GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                          GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                          GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

namespace {

void setCapability(GLenum capability, bool enabled) {
  if (enabled)
    glEnable(capability);
  else
    glDisable(capability);
}

[[noreturn]] void unsupportedValue(const String& value) {
  lang::throwError(gr::GraphicsException(lang::Format("Unsupported value \"{0}\"", value)));
}

}  // namespace

// parse() changes only the keys it is given, so a pass's block keeps these values for every other
// key; forceDefaults() also pushes them to GL.
GLES2_State::GLES2_State()
    : cullingEnabled(true),
      cullFace(GL_BACK),
      depthTestEnabled(true),
      depthWritesEnabled(true),
      depthFunc(GL_LESS),
      blendingEnabled(false),
      blendEquation(GL_FUNC_ADD),
      blendSrc(GL_ONE),
      blendDst(GL_ZERO),
      program(0),
      textures(),
      activeTexture(GL_TEXTURE0),
      lineWidth(1.f),
      viewport(-10000, -10000, 10000, 10000),
      scissor(-10000, -10000, 10000, 10000),
      clearColor() {}

// Compares each field with sm_current and updates the mirror before calling GL; force sends every
// item regardless. Texture bindings, line width and clear color are not applied here.
void GLES2_State::begin(bool force) {
  GLES2_State& cur = sm_current;
  if (force || cur.cullingEnabled != cullingEnabled) {
    cur.cullingEnabled = cullingEnabled;
    setCapability(GL_CULL_FACE, cullingEnabled);
  }
  if (force || cur.cullFace != cullFace) {
    cur.cullFace = cullFace;
    glCullFace(cullFace);
  }
  if (force || cur.depthTestEnabled != depthTestEnabled) {
    cur.depthTestEnabled = depthTestEnabled;
    setCapability(GL_DEPTH_TEST, depthTestEnabled);
  }
  if (force || cur.depthWritesEnabled != depthWritesEnabled) {
    cur.depthWritesEnabled = depthWritesEnabled;
    glDepthMask(depthWritesEnabled ? GL_TRUE : GL_FALSE);
  }
  if (force || cur.depthFunc != depthFunc) {
    cur.depthFunc = depthFunc;
    glDepthFunc(depthFunc);
  }
  if (force || cur.blendingEnabled != blendingEnabled) {
    cur.blendingEnabled = blendingEnabled;
    setCapability(GL_BLEND, blendingEnabled);
  }
  if (force || cur.blendEquation != blendEquation) {
    cur.blendEquation = blendEquation;
    glBlendEquation(blendEquation);
  }
  // Source and destination go in one glBlendFunc call, so a change to either sends both.
  if (force || cur.blendSrc != blendSrc || cur.blendDst != blendDst) {
    cur.blendSrc = blendSrc;
    cur.blendDst = blendDst;
    glBlendFunc(blendSrc, blendDst);
  }
  // glUseProgram runs here, which is why a program's own begin() makes no GL call.
  if (force || cur.program != program) {
    cur.program = program;
    glUseProgram(program);
  }
}

void GLES2_State::forceDefaults() {
  // The mirror is reset first, so begin(true) both sends and records the defaults.
  sm_current = GLES2_State();
  sm_current.begin(true);
  // Walks the units downward so the last glActiveTexture selects unit 0, matching the mirror's
  // activeTexture of GL_TEXTURE0; each unit's 2D binding becomes 0, matching the zeroed textures
  // array.
  for (int unit = TEXTURE_UNITS - 1; unit >= 0; --unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glLineWidth(sm_current.lineWidth);
  const float* c = sm_current.clearColor;
  glClearColor(c[0], c[1], c[2], c[3]);
  // The scissor test, color mask and framebuffer binding are set straight to GL.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Keys and values are matched exactly and case-sensitively; an unknown key or value throws and
// leaves every field unchanged.
void GLES2_State::parse(const String& key, const String& value) {
  if (key == "EnableCulling")
    cullingEnabled = parseBoolean(value);
  else if (key == "CullFace")
    cullFace = parseValue(value, CullFaceStrings, CullFaceValues);
  else if (key == "EnableDepthTest")
    depthTestEnabled = parseBoolean(value);
  else if (key == "EnableDepthMask")
    depthWritesEnabled = parseBoolean(value);
  else if (key == "DepthFunc")
    depthFunc = parseValue(value, DepthFuncStrings, DepthFuncValues);
  else if (key == "EnableBlending")
    blendingEnabled = parseBoolean(value);
  else if (key == "BlendEquation")
    blendEquation = parseValue(value, BlendEquationStrings, BlendEquationValues);
  else if (key == "BlendFuncSrc")
    blendSrc = parseValue(value, BlendFuncSrcStrings, BlendFuncSrcValues);
  else if (key == "BlendFuncDst")
    blendDst = parseValue(value, BlendFuncDstStrings, BlendFuncDstValues);
  else
    lang::throwError(gr::GraphicsException(lang::Format("Unsupported key \"{0}\"", key)));
}

// Only the exact words "TRUE" and "FALSE" are accepted; any other word throws, so control never
// reaches the end without a return.
bool GLES2_State::parseBoolean(const String& value) {
  if (value == "TRUE") return true;
  if (value == "FALSE") return false;
  unsupportedValue(value);
}

// Walks words until its nullptr and returns the enum at the matching index. The length check comes
// first, so "LESS" does not match a value such as "LESSX" whose first four characters agree.
unsigned short GLES2_State::parseValue(const String& value, const char* const* words, const unsigned short* enums) {
  for (int i = 0; words[i]; ++i)
    if (value.length() == int(strlen(words[i])) && memcmp(value.c_str(), words[i], value.length()) == 0)
      return enums[i];
  unsupportedValue(value);
}

void GLES2_State::setActiveTextureUnit(int unit) {
  if (unit < 0 || unit >= TEXTURE_UNITS)
    lang::throwError(gr::GraphicsException(lang::Format("Texture unit {0} is outside 0..7", unit)));
  // For example, unit 3 becomes GL_TEXTURE0 + 3; the range check above keeps the mirror index in
  // bounds for bindTexture.
  int wanted = GL_TEXTURE0 + unit;
  if (sm_current.activeTexture != wanted) {
    sm_current.activeTexture = wanted;
    glActiveTexture(wanted);
  }
}

void GLES2_State::bindTexture(unsigned texture) {
  // Indexes the mirror by the active unit, so setActiveTextureUnit must run first for the bind to
  // land on the intended unit; only the GL_TEXTURE_2D target is bound.
  unsigned& bound = sm_current.textures[sm_current.activeTexture - GL_TEXTURE0];
  if (bound != texture) {
    bound = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
  }
}

unsigned GLES2_State::boundTexture() { return sm_current.textures[sm_current.activeTexture - GL_TEXTURE0]; }

// Updates the mirror as well, so the next pass's begin() compares against the real depth mask and
// resends it if that pass wants another.
void GLES2_State::setDepthWrites(bool enabled) {
  if (sm_current.depthWritesEnabled != enabled) {
    sm_current.depthWritesEnabled = enabled;
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
  }
}

void GLES2_State::setLineWidth(float width) {
  if (sm_current.lineWidth != width) {
    sm_current.lineWidth = width;
    glLineWidth(width);
  }
}

// A change to any one component sends all four.
void GLES2_State::setClearColor(float red, float green, float blue, float alpha) {
  float* cached = sm_current.clearColor;
  if (cached[0] != red || cached[1] != green || cached[2] != blue || cached[3] != alpha) {
    cached[0] = red;
    cached[1] = green;
    cached[2] = blue;
    cached[3] = alpha;
    glClearColor(red, green, blue, alpha);
  }
}
