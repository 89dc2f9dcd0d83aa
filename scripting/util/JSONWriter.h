#pragma once

#include <lang/Array.h>
#include <lang/String.h>
#include <util/JSONVisitor.h>

namespace util {

/// Writes the events of a walk as compact JSON text. start() and end() write the braces of an object, so
/// the document walked must have an object at its root. Used for one walk.
class JSONWriter : public JSONVisitor {
 public:
  JSONWriter();
  ~JSONWriter() override;

  void visit(char const* key, char const* value) override;
  /// Numbers as doubleToString() writes them; a value that is not finite (JSON has no such numbers) as null.
  void visit(char const* key, double value) override;
  void visit(char const* key, bool value) override;
  void visit(char const* key) override;
  void startObject(char const* key) override;
  void endObject() override;
  void startArray(char const* key) override;
  void endArray() override;
  void start() override;
  void end() override;

  /// The text written so far.
  lang::String getText() const { return m_text; }

  /// printf "%.16g", or "%.17g" where 16 digits do not read back as the same double.
  static lang::String doubleToString(double value);
  /// JSON string escaping: backspace, tab, line feed, form feed and carriage return as \b \t \n \f \r; '"',
  /// '/' and '\' behind a backslash; other bytes below 32 as \u00XX; every other byte unchanged.
  static lang::String backslashEscape(char const* text);

 private:
  lang::String m_text;
  /// One flag per open container: whether it has an item yet.
  lang::Array<char> m_started;

  void open(char bracket);
  void close(char bracket);
  void item(char const* key);
};

}  // namespace util
