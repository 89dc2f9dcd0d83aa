#include <gr/gles2/GLES2_RenderBatcher.h>

namespace gr {

GLES2_RenderBatcher::GLES2_RenderBatcher(Context* context)
    : m_context(context), m_type(0), m_image(nullptr), m_effect(nullptr), m_lineWidth(1) {}

void GLES2_RenderBatcher::flush() {
  if (empty()) return;
  reset();
}

void GLES2_RenderBatcher::reset() {
  m_positions.clear();
  m_textureCoordinates.clear();
  m_colors.clear();
  m_image = nullptr;
  m_effect = nullptr;
}

}  // namespace gr
