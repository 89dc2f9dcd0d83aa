/*
 * Plays no video: playFullscreen returns false at once and never calls its observer.
 */
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerImpl.h>

namespace pf {

VideoPlayer::VideoPlayer() : m_impl(new VideoPlayerImpl) {}

VideoPlayer::~VideoPlayer() {}

bool VideoPlayer::playFullscreen(const lang::String&, VideoPlayerObserver*) { return false; }

}  // namespace pf
