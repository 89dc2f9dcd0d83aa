#pragma once

#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_State.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {

/// One pass of a material technique: a render-state block and the linked GL program it draws with. Copies
/// of a pass (material clones) have their own render-state block and share the program.
class GLES2_Pass : public lang::Object {
 public:
  /// The default render state and a new program without GL objects.
  explicit GLES2_Pass(const lang::String& name);
  /// Copies the render-state block and the name; shares the program.
  GLES2_Pass(const GLES2_Pass& other);

  /// A new copy.
  GLES2_Pass* clone() const { return new GLES2_Pass(*this); }

  /// Sets one render-state property of the effect file ("EnableBlending", "BlendFuncSrc", ...); throws
  /// gr::GraphicsException for a key or value outside the render state's words.
  void addProperty(const lang::String& key, const lang::String& value);

  /// The render-state block; the effect-file reader stores the linked program object in it.
  GLES2_State* getState() { return &m_state; }
  const lang::String& name() const { return m_name; }
  /// The GL program of the pass.
  GLES2_Shader_Platform* getPlatformShader() const { return m_program; }

  /// Makes the program current and applies the render state (GL calls only for changed values).
  void begin();
  /// Ends the render state and the program.
  void end();

 private:
  GLES2_State m_state;
  lang::String m_name;
  lang::Ptr<GLES2_Shader_Platform> m_program;

  GLES2_Pass& operator=(const GLES2_Pass&) = delete;
};

}  // namespace gr
