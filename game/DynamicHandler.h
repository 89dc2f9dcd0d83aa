#pragma once

#include <lang/String.h>
#include <lua/LuaObject.h>

namespace game {
class Resources;
}
namespace lua {
class LuaState;
}

/// The asset-profile handler: loads and releases groups of sprite sheets and compo sprite sets that the
/// scripts describe as requirement tables, counting the users of each sheet. A Lua object whose table the
/// game object publishes under the name the scripts chose (createDynamicHandler).
class DynamicHandler : public lua::LuaObject {
 public:
  /// Keeps the asset manager and a copy of the image directory and registers the script functions
  /// "setselector", "load", "queueload", "loadqueued", "release", "delayrelease", "reload", "printloaded" and
  /// "addreq".
  DynamicHandler(lua::LuaState& state, game::Resources& resources, const lang::String& imagePath);
  ~DynamicHandler() override;

  /// The reference count's release; the script function below has the same name.
  using lang::Object::release;

  /// Script setselector(function).
  int setselector(lua::LuaState* state);
  /// Script load(id, ...).
  int load(lua::LuaState* state);
  /// Script queueload(id, ...).
  int queueload(lua::LuaState* state);
  /// Script loadqueued().
  int loadqueued(lua::LuaState* state);
  /// Script release(id, ...).
  int release(lua::LuaState* state);
  /// Script delayrelease(id, ...).
  int delayrelease(lua::LuaState* state);
  /// Script reload().
  void reload();
  /// Script printloaded().
  void printloaded();
  /// Script addreq(table).
  int addreq(lua::LuaState* state);

  /// The asset manager all loading and freeing goes through (not owned).
  game::Resources& resources;
  /// The image directory.
  lang::String imagePath;
};
