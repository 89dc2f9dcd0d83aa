#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <pf/VideoPlayerObserver.h>

namespace pf {

class VideoPlayerImpl;

/// Plays a video over the whole screen. The TV plays none.
class VideoPlayer : public lang::Object {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  /// Plays nothing and answers false; the observer is not called.
  bool playFullscreen(const lang::String& file, VideoPlayerObserver* observer);

 private:
  lang::Ptr<VideoPlayerImpl> m_impl;
};

}  // namespace pf
