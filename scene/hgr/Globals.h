#pragma once

#include <hgr/ResourceManager.h>
#include <lang/Ptr.h>

namespace hgr {

/// The scene graph's process-wide state, owned through slot 0 of lang::GlobalStorage::sm_instance: the
/// current resource manager. Created on first use by hgr::DefaultResourceManager::set or get; nothing
/// removes it at process end, so the current manager lives as long as the process.
class Globals {
 public:
  /// No current manager.
  Globals();
  /// Releases the current manager.
  ~Globals();

  /// The current resource manager; null until one is installed.
  lang::Ptr<ResourceManager> resourceManager;

  /// Replaces the object in slot 0 with a new one without a manager and returns it.
  static Globals* init();
  /// Destroys the object in slot 0 (releasing its manager), if any, and clears the slot.
  static void cleanup();
  /// The object in slot 0, created by init() when the slot is empty.
  static Globals* get();

  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;
};

}  // namespace hgr
