#pragma once

#include <lang/Array.h>
#include <lang/String.h>
#include <util/JSONVisitor.h>

namespace util {

/// A hash of a JSON document that does not depend on the order of the members of its objects, while the
/// elements of arrays count by their index: a wrapping sum of one term per value and container, a mixed
/// string hash of the value's path (the names of its containers and itself, run together; an element's
/// name is its index) and its text. Used for one walk.
class JSONHash : public JSONVisitor {
 public:
  /// Where the walk is: the path of the innermost container and, inside an array, the index the next
  /// element gets (-1 inside an object).
  struct State {
    lang::String path;
    int index = -1;
  };

  JSONHash();
  ~JSONHash() override;

  void visit(char const* key, char const* value) override;
  void visit(char const* key, double value) override;
  void visit(char const* key, bool value) override;
  void visit(char const* key) override;
  void startObject(char const* key) override;
  void endObject() override;
  void startArray(char const* key) override;
  void endArray() override;
  void start() override;
  void end() override;

  /// The hash of what was walked so far.
  int getHash() const { return m_hash; }

  /// h = h * 31 + byte over the bytes taken unsigned, in 32-bit wrapping arithmetic, from 0.
  static int hashFunction(lang::String const& text);
  /// What one value or container adds to the hash: hashFunction of the text, mixed.
  static int term(lang::String const& text);
  /// printf "%.16g".
  static lang::String doubleToString(double value);

 private:
  lang::Array<State> m_stack;
  int m_hash;

  lang::String elementName(char const* key);
  void add(lang::String const& text);
  void advance();
  void value(char const* key, lang::String const& text);
  void push(lang::String const& path, int index);
  void pop();
};

}  // namespace util
