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
  /// and the finalizers stay queued for script code to run (at its next collector step, when a library function
  /// returns to it, or at its callback's end). A collection that the limits stop, or that memory the system
  /// refuses stops (in the collection or in telling of its failure), is left as far as it got: it throws
  /// nothing, so that what comes after it (a save's second attempt) is made.
  static void run(lua::LuaState* state);
};
