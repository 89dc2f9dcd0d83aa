#include <FullCollection.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

#include <new>

void FullCollection::run(lua::LuaState* state) {
  lua::LuaState::FinalizersWait waiting(state);
  try {
    state->collectGarbage();
  } catch (const lua::LuaException&) {
  } catch (const std::bad_alloc&) {
    // Memory refused while the collection's failure was told: the collection got as far as it got all the same.
  }
}
