#pragma once

#include <lang/Array.h>
#include <lang/String.h>
#include <lua/LuaTableVisitor.h>

namespace lua {

/// Writes the Lua table it walks (LuaTable::traverse) as compact JSON text. A table becomes an object
/// when its first entry has a string key and an array when it has an integer key; elements are written in
/// walk order, without holes. Numbers are written with 16 significant digits of their widened value, and
/// numbers that JSON cannot hold (infinities, NaN) as null. Callers keep to tables with only string keys
/// or only positive integer keys at every level. Used for one walk.
class JSONExporter : public LuaTableVisitor {
 public:
  /// The fresh flag and array index of a table whose nested table is being written.
  struct State {
    bool fresh = true;
    int arrayIndex = -1;
  };

  JSONExporter();
  ~JSONExporter() override;

  void visit(char const* name, char const* value) override;
  void visit(char const* name, double value) override;
  void visit(char const* name, bool value) override;
  /// Nil values are not written.
  void visit(char const* name) override;
  void visit(int index, char const* value) override;
  void visit(int index, double value) override;
  void visit(int index, bool value) override;
  void visit(int index) override;
  void openTable(char const* name) override;
  void closeTable() override;
  void start() override;
  void end() override;

  /// The JSON text ("{}" for an empty table once the walk has ended).
  lang::String getJSON() const { return m_text; }

  /// printf "%.16g".
  static lang::String doubleToString(double value);
  /// The escaping of util::JSONWriter.
  static lang::String backslashEscape(char const* text);

 private:
  lang::String m_text;
  bool m_fresh;
  int m_arrayIndex;
  lang::Array<State> m_stack;

  void addName(lang::String const& name);
  /// A member of the object being written: its name and its value's text.
  void addNamed(char const* name, lang::String const& value);
  /// An element of the array being written.
  void addArrayItem(lang::String const& value);
  static lang::String numberText(double value);
  static lang::String quoted(char const* text);
};

}  // namespace lua
