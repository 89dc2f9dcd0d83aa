/*
 * Holds one material pass: a render-state block and a GL program shared by its clones. begin makes
 * the program current before applying the state, and end undoes them in the reverse order.
 */
#include <gr/gles2/GLES2_Pass.h>

namespace gr {

GLES2_Pass::GLES2_Pass(const lang::String& name) : m_name(name), m_program(new GLES2_Shader_Platform) {}

GLES2_Pass::GLES2_Pass(const GLES2_Pass& other)
    : lang::Object(), m_state(other.m_state), m_name(other.m_name), m_program(other.m_program) {}

void GLES2_Pass::addProperty(const lang::String& key, const lang::String& value) { m_state.parse(key, value); }

void GLES2_Pass::begin() {
  m_program->begin();
  m_state.begin(false);
}

void GLES2_Pass::end() {
  m_state.end();
  m_program->end();
}

}  // namespace gr
