#pragma once

#include <lang/String.h>

namespace net {

/// Told about near-field events: a remote coming into range or leaving it, tags and transfers. No platform
/// of this system reports them; the game object implements the interface and ignores every event.
class NFCListener {
 public:
  virtual ~NFCListener() {}

  /// A remote device came into range.
  virtual void remoteFound() = 0;
  /// The remote device left.
  virtual void remoteLost() = 0;
  /// A tag with this identifier was read.
  virtual void tagDetected(lang::String const& tag) = 0;
  /// The tag left.
  virtual void tagLost() = 0;
  /// A transfer ended; true when it succeeded.
  virtual void dataTransferred(bool success) = 0;
};

}  // namespace net
