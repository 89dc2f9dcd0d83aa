#pragma once

namespace hgr {
class Globals;
}
namespace framework {
class App;
}

namespace lang {

class lang_Globals;

/// The one process-wide record through which modules find their singletons. Each module that owns a slot
/// has a globals class with static init() (cleanup, then create and store) and cleanup() (delete and clear);
/// users call init() when they find the slot empty. Nothing cleans up at process end.
class GlobalStorage {
 public:
  /// The 3D scene graph's globals (which keep the current scene resource manager).
  hgr::Globals* sceneGlobals;
  /// The base library's scratch heap.
  lang_Globals* langGlobals;
  /// Unused; stays null.
  void* reserved;
  /// The current application object; cleared by its destructor.
  framework::App* app;

  GlobalStorage();
  /// Does nothing.
  void release() {}

  static GlobalStorage sm_instance;
};

}  // namespace lang
