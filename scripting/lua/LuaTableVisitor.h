#pragma once

namespace lua {

/// Callbacks of LuaTable::traverse, a depth-first walk over a table. Entries under a string key arrive
/// through the named forms; entries under a non-negative numeric key through the index forms (the key
/// converted toward zero); entries under a negative numeric key through the named forms with a null name.
class LuaTableVisitor {
 public:
  virtual ~LuaTableVisitor() {}

  /// A string value under a name.
  virtual void visit(char const* name, char const* value) = 0;
  /// A number value under a name.
  virtual void visit(char const* name, double value) = 0;
  /// A boolean value under a name.
  virtual void visit(char const* name, bool value) = 0;
  /// A nil value under a name.
  virtual void visit(char const* name) = 0;
  /// A string value under an index.
  virtual void visit(int index, char const* value) = 0;
  /// A number value under an index.
  virtual void visit(int index, double value) = 0;
  /// A boolean value under an index.
  virtual void visit(int index, bool value) = 0;
  /// A nil value under an index.
  virtual void visit(int index) = 0;
  /// A nested table begins; its name, or null under a numeric key.
  virtual void openTable(char const* name) = 0;
  /// The nested table ends.
  virtual void closeTable() = 0;
  /// The walk begins.
  virtual void start() = 0;
  /// The walk ends.
  virtual void end() = 0;
};

}  // namespace lua
