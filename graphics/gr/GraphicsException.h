#pragma once

#include <lang/Exception.h>

namespace gr {

/// Every failure of the rendering model and its backends: an unknown surface format, an unsupported
/// resource, an effect file that does not parse. Nothing but its formatted message.
class GraphicsException : public lang::Exception {
 public:
  GraphicsException() {}
  explicit GraphicsException(const lang::Format& message) : lang::Exception(message) {}
};

}  // namespace gr
