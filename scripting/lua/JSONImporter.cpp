#include <lua/JSONImporter.h>

namespace lua {

JSONImporter::JSONImporter(LuaTable& target) : m_target(target) {}

JSONImporter::~JSONImporter() {}

void JSONImporter::push(LuaTable const& table, int index) { m_stack.push_back(Frame{table, index}); }

void JSONImporter::pop() {
  if (!m_stack.empty()) m_stack.pop_back();
}

JSONImporter::Frame* JSONImporter::frameFor(char const* key) {
  if (m_stack.empty()) return nullptr;
  Frame& frame = m_stack.back();
  if (frame.index < 0 && !key) frame.index = 1;
  return &frame;
}

void JSONImporter::start() { push(m_target, -1); }

void JSONImporter::end() { pop(); }

void JSONImporter::visit(char const* key, char const* value) {
  Frame* frame = frameFor(key);
  if (!frame) return;
  if (frame->index < 0)
    frame->table.setString(key, value);
  else
    frame->table.setString(frame->index++, value);
}

void JSONImporter::visit(char const* key, double value) {
  Frame* frame = frameFor(key);
  if (!frame) return;
  if (frame->index < 0)
    frame->table.setNumber(key, float(value));
  else
    frame->table.setNumber(frame->index++, float(value));
}

void JSONImporter::visit(char const* key, bool value) {
  Frame* frame = frameFor(key);
  if (!frame) return;
  if (frame->index < 0)
    frame->table.setBoolean(key, value);
  else
    frame->table.setBoolean(frame->index++, value);
}

void JSONImporter::visit(char const* key) {
  Frame* frame = frameFor(key);
  if (!frame) return;
  if (frame->index < 0)
    frame->table.remove(key);
  else
    frame->table.remove(frame->index++);
}

void JSONImporter::startObject(char const* key) {
  Frame* frame = frameFor(key);
  if (!frame) return;
  LuaTable table(frame->table.state());
  if (frame->index < 0)
    frame->table.setTable(key, table);
  else
    frame->table.setTable(frame->index++, table);
  push(table, -1);
}

void JSONImporter::startArray(char const* key) {
  startObject(key);
  if (!m_stack.empty()) m_stack.back().index = 1;
}

void JSONImporter::endObject() { pop(); }

void JSONImporter::endArray() { pop(); }

}  // namespace lua
