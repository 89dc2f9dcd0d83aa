#pragma once

namespace pf {

/// Told when a full-screen video ends.
class VideoPlayerObserver {
 public:
  /// The video finished playing.
  virtual void videoPlayEnded() = 0;

 protected:
  ~VideoPlayerObserver() = default;
};

}  // namespace pf
