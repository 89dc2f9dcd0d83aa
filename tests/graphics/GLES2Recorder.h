#pragma once

// A thin recording layer over OpenGL ES for the graphics tests: the state-changing GL entry points that the
// backend calls are defined again in the test executable, record each call while a recorder is active, and
// forward to the real GL library. Calls made by the backend are seen; GL's own internals are not.

#include <string>
#include <vector>

namespace gltest {

/// One recorded GL call: the entry point's name and its arguments as numbers, in order (pointer arguments
/// are left out, except the matrices of glUniformMatrix4fv, whose floats follow the other arguments).
struct Call {
  std::string name;
  std::vector<double> args;
};

/// Records GL calls from its construction to its destruction (or stop()).
class Recorder {
 public:
  Recorder();
  ~Recorder();
  /// Ends the recording; the calls stay readable.
  void stop();
  /// Forgets the calls recorded so far and goes on recording.
  void clear();
  const std::vector<Call>& calls() const;
  /// Number of recorded calls of that entry point.
  int count(const std::string& name) const;
  /// The recorded calls of that entry point, in order.
  std::vector<Call> of(const std::string& name) const;
  /// Number of all recorded calls.
  int total() const { return int(calls().size()); }
};

/// The value glCreateShader returned last (recorded whether or not a recorder is active).
unsigned lastCreatedShader();
/// The value glCreateProgram returned last.
unsigned lastCreatedProgram();

}  // namespace gltest
