/*
 * Keeps the scene graph's state object in lang::GlobalStorage, and get() creates it on first use.
 */
#include <hgr/Globals.h>
#include <lang/GlobalStorage.h>

namespace hgr {

Globals::Globals() {}

Globals::~Globals() {}

Globals* Globals::init() {
  cleanup();
  Globals* globals = new Globals();
  lang::GlobalStorage::sm_instance.sceneGlobals = globals;
  return globals;
}

void Globals::cleanup() {
  Globals* globals = lang::GlobalStorage::sm_instance.sceneGlobals;
  if (!globals) return;
  // The slot is cleared before the delete, so a get() during the manager's release builds a new
  // object instead of reaching this one.
  lang::GlobalStorage::sm_instance.sceneGlobals = nullptr;
  delete globals;
}

Globals* Globals::get() {
  Globals* globals = lang::GlobalStorage::sm_instance.sceneGlobals;
  return globals ? globals : init();
}

}  // namespace hgr
