#pragma once

#include <gr/gles2/GLES2_Pass.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {

/// One technique of a material: a named list of passes in the order of the effect file. Built by the
/// effect-file reader and handed to the material; the material's begin() runs the passes of its current
/// technique.
class GLES2_Technique : public lang::Object {
 public:
  /// No passes yet.
  explicit GLES2_Technique(const lang::String& name) : m_name(name) {}

  const lang::String& name() const { return m_name; }
  /// Appends a counted reference to the pass.
  void addPass(GLES2_Pass* pass) { m_passes.add(pass); }
  int passes() const { return m_passes.size(); }
  GLES2_Pass* getPass(int index) const { return m_passes[index]; }

 private:
  lang::String m_name;
  lang::Array<lang::Ptr<GLES2_Pass>> m_passes;
};

}  // namespace gr
