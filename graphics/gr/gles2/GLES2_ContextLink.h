#pragma once

#include <lang/Object.h>

namespace gr {

class GLES2_Context;

/// How images, materials and primitives reach the context that made them without keeping it alive: they hold
/// the context's link through lang::Ptr, and the context clears it when it is destroyed. An object that
/// outlives its context then finds null here and leaves the context alone.
class GLES2_ContextLink : public lang::Object {
 public:
  explicit GLES2_ContextLink(GLES2_Context* context) : m_context(context) {}

  /// The context, or null once it has been destroyed.
  GLES2_Context* context() const { return m_context; }
  /// Called by the context's destructor.
  void clear() { m_context = nullptr; }

 private:
  GLES2_Context* m_context;
};

}  // namespace gr
