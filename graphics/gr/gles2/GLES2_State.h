#pragma once

#include <gr/Rect.h>
#include <lang/String.h>

/// The OpenGL ES 2.0 render-state block. Every material pass holds one, parsed from the pass's render-state
/// properties and applied to GL when the pass begins. The one process-wide instance sm_current is the cache
/// of what GL currently holds: every part of the OpenGL ES 2.0 backend changes the recorded states through
/// it, and a GL call is made only when the wanted value differs from the cached one. Nothing else may
/// change those states behind its back.
///
/// A plain value: copying a block copies every field. Used on the thread that owns the GL context only.
class GLES2_State {
 public:
  /// Number of texture units whose 2D binding the cache records.
  static constexpr int TEXTURE_UNITS = 8;

  // The pass state proper: begin() applies exactly these ten fields.

  /// GL_CULL_FACE enabled.
  bool cullingEnabled;
  /// glCullFace: GL_FRONT, GL_BACK or GL_FRONT_AND_BACK.
  unsigned short cullFace;
  /// GL_DEPTH_TEST enabled.
  bool depthTestEnabled;
  /// glDepthMask.
  bool depthWritesEnabled;
  /// glDepthFunc.
  unsigned short depthFunc;
  /// GL_BLEND enabled.
  bool blendingEnabled;
  /// glBlendEquation.
  unsigned short blendEquation;
  /// glBlendFunc source factor.
  unsigned short blendSrc;
  /// glBlendFunc destination factor.
  unsigned short blendDst;
  /// glUseProgram: the GL program object, 0 for none.
  unsigned program;

  // Meaningful only in sm_current: GL state that operations other than begin() change.

  /// Texture bound to GL_TEXTURE_2D on units GL_TEXTURE0..GL_TEXTURE7.
  unsigned textures[TEXTURE_UNITS];
  /// glActiveTexture: a GL_TEXTURE0 + n value.
  int activeTexture;
  /// glLineWidth.
  float lineWidth;
  /// glViewport as (x, y, x + w, y + h).
  gr::Rect viewport;
  /// glScissor as (x, y, x + w, y + h).
  gr::Rect scissor;
  /// glClearColor: red, green, blue, alpha.
  float clearColor[4];

  /// The cache of what GL currently holds. Starts with the defaults; every new context forces GL into them
  /// (forceDefaults), so nothing one context left behind reaches the next.
  static GLES2_State sm_current;

  /// Culling of back faces on, depth test with GL_LESS and depth writes on, blending off with GL_FUNC_ADD,
  /// GL_ONE and GL_ZERO, no program, nothing bound on unit GL_TEXTURE0 (the active one) and the others, line
  /// width 1, viewport and scissor (-10000, -10000, 10000, 10000), clear colour 0.
  GLES2_State();

  /// Applies the pass state to GL: for each of the ten pass fields whose value differs from sm_current, or
  /// for every one when force is true, records the value in sm_current and makes the GL call. The two blend
  /// factors go together into one glBlendFunc.
  void begin(bool force = false);
  /// Counterpart of begin() for the pass; does nothing.
  void end() {}

  /// Makes GL and the cache agree again, whatever an earlier context left in either: sm_current becomes a
  /// default block and GL is given every value it records (the ten pass states, unit GL_TEXTURE0 active with
  /// nothing bound on units 0..7, line width 1, clear colour 0); viewport and scissor are left unknown so
  /// that the next setting reaches GL. States the cache does not record go back to GL's own defaults: the
  /// scissor test off, writes to all four colour channels on, the screen's framebuffer bound.
  static void forceDefaults();

  /// Sets one field from an effect-file render-state property ("EnableCulling", "CullFace",
  /// "EnableDepthTest", "EnableDepthMask", "DepthFunc", "EnableBlending", "BlendEquation", "BlendFuncSrc",
  /// "BlendFuncDst", compared case-sensitively). Throws gr::GraphicsException "Unsupported key \"{0}\"" for
  /// any other name and "Unsupported value \"{0}\"" for a value outside the property's words; the field then
  /// keeps its value.
  void parse(const lang::String& key, const lang::String& value);

  /// "TRUE" or "FALSE" exactly; anything else throws "Unsupported value \"{0}\"".
  static bool parseBoolean(const lang::String& value);
  /// The enum paired with the first word of the null-terminated list equal to value (case-sensitive);
  /// throws "Unsupported value \"{0}\"" when none is.
  static unsigned short parseValue(const lang::String& value, const char* const* words, const unsigned short* enums);

  /// Value words of the properties, null-terminated, each with its parallel array of GL enums.
  static const char* const CullFaceStrings[];
  static const unsigned short CullFaceValues[];
  static const char* const DepthFuncStrings[];
  static const unsigned short DepthFuncValues[];
  static const char* const BlendEquationStrings[];
  static const unsigned short BlendEquationValues[];
  static const char* const BlendFuncSrcStrings[];
  static const unsigned short BlendFuncSrcValues[];
  static const char* const BlendFuncDstStrings[];
  static const unsigned short BlendFuncDstValues[];

  // Changes of the recorded states on behalf of the rest of the backend; each makes its GL call only when
  // sm_current records another value.

  /// Makes GL_TEXTURE0 + unit the active texture unit. Throws gr::GraphicsException for a unit outside
  /// 0..7, the units the cache records.
  static void setActiveTextureUnit(int unit);
  /// Binds the texture to GL_TEXTURE_2D on the active unit.
  static void bindTexture(unsigned texture);
  /// The texture recorded as bound on the active unit.
  static unsigned boundTexture();
  /// glDepthMask.
  static void setDepthWrites(bool enabled);
  /// glLineWidth.
  static void setLineWidth(float width);
  /// glClearColor.
  static void setClearColor(float red, float green, float blue, float alpha);
};
