#include <DynamicHandler.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaState.h>

// The requirement tables, counts and loading come with the asset-profile work; until then every script
// function refuses with a clear error.

namespace {

[[noreturn]] void notBuiltYet(const char* name) {
  lang::throwError(lang::Exception(lang::Format("DynamicHandler.{0}: not built yet", name)));
}

}  // namespace

DynamicHandler::DynamicHandler(lua::LuaState& state, game::Resources& resources_, const lang::String& imagePath_)
    : lua::LuaObject(&state), resources(resources_), imagePath(imagePath_) {
  lang::Debug::printf("Initializing dynamic asset handler...\n");
  static lua::LuaMethod<DynamicHandler> const methods[] = {
      {"setselector", &DynamicHandler::setselector},
      {"load", &DynamicHandler::load},
      {"queueload", &DynamicHandler::queueload},
      {"loadqueued", &DynamicHandler::loadqueued},
      {"release", static_cast<int (DynamicHandler::*)(lua::LuaState*)>(&DynamicHandler::release)},
      {"delayrelease", &DynamicHandler::delayrelease},
      {"reload", &DynamicHandler::reload},
      {"printloaded", &DynamicHandler::printloaded},
      {"addreq", &DynamicHandler::addreq},
  };
  registerMethods(this, methods);
}

DynamicHandler::~DynamicHandler() {}

int DynamicHandler::setselector(lua::LuaState*) { notBuiltYet("setselector"); }
int DynamicHandler::load(lua::LuaState*) { notBuiltYet("load"); }
int DynamicHandler::queueload(lua::LuaState*) { notBuiltYet("queueload"); }
int DynamicHandler::loadqueued(lua::LuaState*) { notBuiltYet("loadqueued"); }
int DynamicHandler::release(lua::LuaState*) { notBuiltYet("release"); }
int DynamicHandler::delayrelease(lua::LuaState*) { notBuiltYet("delayrelease"); }
void DynamicHandler::reload() { notBuiltYet("reload"); }
void DynamicHandler::printloaded() { notBuiltYet("printloaded"); }
int DynamicHandler::addreq(lua::LuaState*) { notBuiltYet("addreq"); }
