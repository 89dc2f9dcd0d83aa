// Two copies of the engine's Lua build for bench_scripting, compiled alike from the same patched sources, each
// into a namespace of its own: `counted::` counts the work of library calls as instructions as the game's
// interpreter does, `uncounted::` leaves every count out. Each copy is one translation unit (CountedLua.cpp,
// UncountedLua.cpp), so that the two differ in the counting alone.
#pragma once

#include <memory>
#include <string>

namespace luacopy {

/// An interpreter of one copy with the standard libraries, under a count hook that looks at the time every
/// 1000 instructions as a script limit does (the time never runs out).
class Interpreter {
 public:
  virtual ~Interpreter() = default;
  /// Runs the setup chunk, then the call chunk, which returns the function to measure; the error text of a
  /// chunk that fails, empty when both ran.
  virtual std::string prepare(char const* setup, char const* call) = 0;
  /// Calls the function once; throws std::runtime_error with the error text when it fails.
  virtual void callOnce() = 0;
};

}  // namespace luacopy

namespace counted {
std::unique_ptr<luacopy::Interpreter> newInterpreter();
}

namespace uncounted {
std::unique_ptr<luacopy::Interpreter> newInterpreter();
}
