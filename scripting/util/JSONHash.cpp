#include <stdint.h>
#include <stdio.h>
#include <util/JSONHash.h>

namespace util {

JSONHash::JSONHash() : m_hash(0) {}

JSONHash::~JSONHash() {}

int JSONHash::hashFunction(lang::String const& text) {
  uint32_t h = 0;
  unsigned char const* p = reinterpret_cast<unsigned char const*>(text.c_str());
  for (int i = 0; i < text.length(); ++i) h = h * 31u + p[i];
  return int32_t(h);
}

lang::String JSONHash::doubleToString(double value) {
  char buffer[40];
  snprintf(buffer, sizeof buffer, "%.16g", value);
  return lang::String(buffer);
}

lang::String JSONHash::elementName(char const* key) {
  if (m_stack.size() == 0) return lang::String(key);
  State& state = m_stack.last();
  // Only elements come without a key: the document's root is an array, whose elements count by index too.
  if (state.index < 0 && !key) state.index = 0;
  if (state.index < 0) return lang::String(key);
  return doubleToString(state.index);
}

int JSONHash::term(lang::String const& text) {
  // hashFunction is linear in the bytes, so a plain sum of its values would not change when two array
  // elements of equal length swap places; the finaliser of MurmurHash3 breaks the linearity.
  uint32_t h = uint32_t(hashFunction(text));
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return int32_t(h);
}

void JSONHash::add(lang::String const& text) { m_hash = int32_t(uint32_t(m_hash) + uint32_t(term(text))); }

void JSONHash::advance() {
  if (m_stack.size() > 0 && m_stack.last().index >= 0) ++m_stack.last().index;
}

void JSONHash::push(lang::String const& path, int index) {
  State state;
  state.path = path;
  state.index = index;
  m_stack.add(state);
}

void JSONHash::pop() {
  if (m_stack.size() > 0) m_stack.resize(m_stack.size() - 1);
}

void JSONHash::value(char const* key, lang::String const& text) {
  lang::String path = m_stack.size() > 0 ? m_stack.last().path : lang::String();
  add(path + elementName(key) + text);
  advance();
}

void JSONHash::visit(char const* key, char const* value) { this->value(key, lang::String(value)); }

void JSONHash::visit(char const* key, double value) { this->value(key, doubleToString(value)); }

void JSONHash::visit(char const* key, bool value) { this->value(key, lang::String(value ? "true" : "false")); }

void JSONHash::visit(char const* key) {
  elementName(key);
  advance();
}

void JSONHash::startObject(char const* key) {
  lang::String path = (m_stack.size() > 0 ? m_stack.last().path : lang::String()) + elementName(key);
  add(path);
  advance();
  push(path, -1);
}

void JSONHash::startArray(char const* key) {
  lang::String path = (m_stack.size() > 0 ? m_stack.last().path : lang::String()) + elementName(key);
  add(path);
  // A nested array takes its place in the enclosing array like any other element, so that [[1],[2]] and
  // [[2],[1]] differ.
  advance();
  push(path, 0);
}

void JSONHash::endObject() { pop(); }

void JSONHash::endArray() { pop(); }

void JSONHash::start() { push(lang::String(), -1); }

void JSONHash::end() { pop(); }

}  // namespace util
