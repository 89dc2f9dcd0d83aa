#pragma once

#include <lang/Object.h>

namespace pf {

/// The platform side of pf::VideoPlayer; it has nothing to do on the TV.
class VideoPlayerImpl : public lang::Object {
 public:
  VideoPlayerImpl();
  ~VideoPlayerImpl() override;
};

}  // namespace pf
