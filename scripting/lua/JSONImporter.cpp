/*
 * Turns the events of a JSON walk into Lua tables using a stack of frames. start pushes the
 * caller's target as an object frame. Each startObject or startArray makes a table in the same Lua
 * state, stores it in the top frame and pushes it, and the matching end event pops it. Every value
 * goes through store: it is set under its key while the frame's index is -1, and otherwise at the
 * frame's index, which then advances.
 */
#include <lua/JSONImporter.h>

namespace lua {

JSONImporter::JSONImporter(LuaTable& target) : m_target(target) {}

JSONImporter::~JSONImporter() {}

void JSONImporter::push(LuaTable const& table, int index) { m_stack.push_back(Frame{table, index}); }

void JSONImporter::pop() {
  // Unbalanced end events leave an empty stack as it is.
  if (!m_stack.empty()) m_stack.pop_back();
}

JSONImporter::Frame* JSONImporter::frameFor(char const* key) {
  if (m_stack.empty()) return nullptr;
  Frame& frame = m_stack.back();
  // A keyless value in an object frame switches that frame to a sequence starting at 1.
  if (frame.index < 0 && !key) frame.index = 1;
  return &frame;
}

template <class Set>
void JSONImporter::store(char const* key, Set set) {
  Frame* frame = frameFor(key);
  // Events outside start and end are dropped.
  if (!frame) return;
  if (frame->index < 0)
    set(frame->table, key);
  else
    set(frame->table, frame->index++);
}

void JSONImporter::start() { push(m_target, -1); }

void JSONImporter::end() { pop(); }

void JSONImporter::visit(char const* key, char const* value) {
  store(key, [value](LuaTable& table, auto slot) { table.setString(slot, value); });
}

void JSONImporter::visit(char const* key, double value) {
  // Narrowing to float loses precision: 16777217 is stored as 16777216.
  store(key, [value](LuaTable& table, auto slot) { table.setNumber(slot, float(value)); });
}

void JSONImporter::visit(char const* key, bool value) {
  store(key, [value](LuaTable& table, auto slot) { table.setBoolean(slot, value); });
}

void JSONImporter::visit(char const* key) {
  // A null element still takes its index, which leaves a hole.
  store(key, [](LuaTable& table, auto slot) { table.remove(slot); });
}

void JSONImporter::startObject(char const* key) {
  if (m_stack.empty()) return;
  LuaTable table(m_stack.back().table.state());
  // The child is stored in the parent before it is pushed, so it gets the parent's key or next
  // index.
  store(key, [&table](LuaTable& parent, auto slot) { parent.setTable(slot, table); });
  push(table, -1);
}

void JSONImporter::startArray(char const* key) {
  startObject(key);
  if (!m_stack.empty()) m_stack.back().index = 1;
}

void JSONImporter::endObject() { pop(); }

void JSONImporter::endArray() { pop(); }

}  // namespace lua
