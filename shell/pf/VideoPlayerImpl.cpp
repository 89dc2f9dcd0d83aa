/*
 * An empty platform side of VideoPlayer; constructing and destroying it does nothing.
 */
#include <pf/VideoPlayerImpl.h>

namespace pf {

VideoPlayerImpl::VideoPlayerImpl() {}

VideoPlayerImpl::~VideoPlayerImpl() {}

}  // namespace pf
