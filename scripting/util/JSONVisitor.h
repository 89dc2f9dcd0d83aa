#pragma once

namespace util {

/// Events of a walk over a JSON document (util::traverseJSON). Keys are null for array elements.
class JSONVisitor {
 public:
  virtual ~JSONVisitor() {}

  /// A string value.
  virtual void visit(char const* key, char const* value) = 0;
  /// A number value.
  virtual void visit(char const* key, double value) = 0;
  /// true or false.
  virtual void visit(char const* key, bool value) = 0;
  /// null.
  virtual void visit(char const* key) = 0;
  /// An object begins.
  virtual void startObject(char const* key) = 0;
  /// The innermost object ends.
  virtual void endObject() = 0;
  /// An array begins.
  virtual void startArray(char const* key) = 0;
  /// The innermost array ends.
  virtual void endArray() = 0;
  /// The document begins.
  virtual void start() = 0;
  /// The document ends.
  virtual void end() = 0;
};

}  // namespace util
