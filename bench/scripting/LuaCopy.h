// Two copies of the engine's Lua build for bench_scripting, compiled alike from the same patched sources, each
// into a namespace of its own: `counted::` counts the work of library calls as instructions as the game's
// interpreter does, and runs finalizers as it does (only in script code within limits; each call ends by running
// those that wait, as each of the game's callbacks does), `uncounted::` leaves every count out and runs the
// finalizers at any step of the collector, as the stock interpreter does. Each copy is one translation unit
// (CountedLua.cpp, UncountedLua.cpp), so that the two differ in these alone.
#pragma once

#include <cstddef>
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
  /// The number that a global holds; 0 for any other value.
  virtual double number(char const* global) = 0;
  /// Bytes that the interpreter holds.
  virtual size_t bytes() = 0;
};

}  // namespace luacopy

namespace counted {
std::unique_ptr<luacopy::Interpreter> newInterpreter();
}

namespace uncounted {
std::unique_ptr<luacopy::Interpreter> newInterpreter();
}
