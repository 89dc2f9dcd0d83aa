#include <FullCollection.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

void FullCollection::run(lua::LuaState* state) {
  lua::LuaState::FinalizersWait waiting(state);
  try {
    state->collectGarbage();
  } catch (const lua::LuaException&) {
  }
}
