#pragma once

#include <lang/Format.h>

namespace lang {

/// Root of the engine's exception family: nothing but a lang::Format message, formatted when shown. Not
/// derived from std::exception and without virtual operations. Constructing one from a message formats it
/// once, so a malformed pattern raises FormatException where the exception is created.
class Throwable {
 public:
  Throwable() {}
  explicit Throwable(const Format& message);
  /// Copies the message without formatting it.
  Throwable(const Throwable& other) = default;
  Throwable& operator=(const Throwable& other) = default;

  const Format& getMessage() const { return m_message; }
  /// Prints "EXCEPTION: <message>" and a line feed to standard output.
  void showExceptionDialog() const;

 private:
  Format m_message;
};

}  // namespace lang
