#pragma once

#include <gr/BaseTexture.h>

namespace gr {

/// A cube texture (class id 3): only the queries of BaseTexture.
class CubeTexture : public BaseTexture {
 public:
  CubeTexture() : BaseTexture(CLASSID_CUBETEXTURE) {}
};

}  // namespace gr
