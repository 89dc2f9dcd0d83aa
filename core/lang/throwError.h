#pragma once

namespace lang {

/// Throws a copy of the exception object. The one way the engine throws its exception classes.
template <class T>
[[noreturn]] void throwError(const T& e) {
  throw T(e);
}

/// Traces "INTERNAL ERROR: file(line): text" and throws Exception "Internal error at {0}({1}): {2}".
[[noreturn]] void internalError(const char* file, int line, const char* text);

}  // namespace lang
