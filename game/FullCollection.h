#pragma once

namespace lua {
class LuaState;
}

/// The full collection that native code makes after a Lua text of its own (a save or a level read, a save's
/// text read back) did not end whole: what the text built is garbage, up to the text's memory bound, and
/// memory that the system refused may be had again once it is freed. It is not left to the incremental
/// collector, which would free it only as the game goes on allocating.
class FullCollection {
 public:
  /// Collects the interpreter's garbage whole. No script's finalizer runs inside it, also where native code
  /// runs within a script's limits (a script's save or loadLevel): that code runs no script code but its own,
  /// and the finalizers stay queued for the next collector step that script code takes. A collection that the
  /// limits stop is left as far as it got.
  static void run(lua::LuaState* state);
};
