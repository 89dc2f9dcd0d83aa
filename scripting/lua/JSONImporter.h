#pragma once

#include <lua/LuaTable.h>
#include <util/JSONVisitor.h>

#include <vector>

namespace lua {

/// Fills a Lua table from the events of a JSON walk (util::traverseJSON): object members become fields
/// under their keys, arrays become sequences from index 1, numbers are narrowed to float, a null member
/// removes its key and a null element leaves a hole. The members of the document's root object go into the
/// target table itself; a root array fills the target as a sequence from 1.
class JSONImporter : public util::JSONVisitor {
 public:
  /// The target table stays the caller's; it must outlive the importer's walk.
  explicit JSONImporter(LuaTable& target);
  ~JSONImporter() override;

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

 private:
  /// A table being filled and the index its next element gets (-1 while it is filled as an object).
  struct Frame {
    LuaTable table;
    int index;
  };

  LuaTable& m_target;
  std::vector<Frame> m_stack;

  /// The frame the next value goes to, made ready for the key: an element without key turns an object
  /// frame (only the root's can get one) into an array frame.
  Frame* frameFor(char const* key);
  /// Stores a value with set(table, slot) into the frame the key goes to: under the key in an object frame,
  /// as the next element (its index) in an array frame.
  template <class Set>
  void store(char const* key, Set set);
  void push(LuaTable const& table, int index);
  void pop();
};

}  // namespace lua
