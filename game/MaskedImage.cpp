#include <MaskedImage.h>
#include <game/Sprite.h>
#include <gr/Image.h>
#include <gr/Shader.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

// The batch is completed with the world drawing; until then queuing refuses with a clear error.

MaskedImage::MaskedImage(gr::Context* context_) : context(context_), maskImage(nullptr), sheetImage(nullptr) {}

MaskedImage::~MaskedImage() {}

void MaskedImage::add(float, float, gr::Image*, game::Sprite*) {
  lang::throwError(lang::Exception(lang::Format("MaskedImage::add: not built yet")));
}

void MaskedImage::render() {
  if (positions.size() == 0) return;
  lang::throwError(lang::Exception(lang::Format("MaskedImage::render: not built yet")));
}
