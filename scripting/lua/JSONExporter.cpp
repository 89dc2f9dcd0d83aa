/*
 * Builds compact JSON text step by step from the table-walk callbacks. m_fresh records that the
 * current table has no entry yet, and m_arrayIndex is -1 while the table is an object. A table's
 * opening bracket is written only with its first entry, so that entry decides whether the table is
 * an object or an array. openTable saves the parent's state and starts fresh, closeTable writes
 * the closing bracket and restores that state, and end closes the root.
 */
#include <lua/JSONExporter.h>
#include <stdio.h>
#include <util/JSONWriter.h>

#include <cmath>

namespace lua {

JSONExporter::JSONExporter() : m_fresh(true), m_arrayIndex(-1) {}

JSONExporter::~JSONExporter() {}

lang::String JSONExporter::doubleToString(double value) {
  char buffer[40];
  // Sixteen significant digits: 0.1 gives "0.1", and 1.0/3 gives "0.3333333333333333". The 40-byte
  // buffer holds the sign, the digits, the point and the exponent.
  snprintf(buffer, sizeof buffer, "%.16g", value);
  return lang::String(buffer);
}

lang::String JSONExporter::backslashEscape(char const* text) { return util::JSONWriter::backslashEscape(text); }

lang::String JSONExporter::numberText(double value) {
  // Infinities and NaN have no JSON form, so they become null.
  return std::isfinite(value) ? doubleToString(value) : lang::String("null");
}

lang::String JSONExporter::quoted(char const* text) {
  lang::String out("\"");
  out += backslashEscape(text);
  out += '"';
  return out;
}

void JSONExporter::addName(lang::String const& name) {
  // A comma separates members; the brace is written only with the first one.
  m_text += m_fresh ? '{' : ',';
  m_text += '"';
  m_text += name;
  m_text += "\":";
}

void JSONExporter::addNamed(char const* name, lang::String const& value) {
  addName(backslashEscape(name));
  m_text += value;
  m_fresh = false;
}

void JSONExporter::addArrayItem(lang::String const& value) {
  if (m_fresh) {
    // The first element opens the array and starts the index at 0.
    m_arrayIndex = 0;
    m_text += '[';
  } else {
    ++m_arrayIndex;
    m_text += ',';
  }
  m_text += value;
  m_fresh = false;
}

void JSONExporter::start() {}

// Nil entries write nothing, so arrays close up over holes and objects leave the key out.
void JSONExporter::visit(char const*) {}

void JSONExporter::visit(int) {}

void JSONExporter::visit(char const* name, bool value) { addNamed(name, value ? "true" : "false"); }

void JSONExporter::visit(char const* name, double value) { addNamed(name, numberText(value)); }

void JSONExporter::visit(char const* name, char const* value) { addNamed(name, quoted(value)); }

void JSONExporter::visit(int, bool value) { addArrayItem(value ? "true" : "false"); }

void JSONExporter::visit(int, double value) { addArrayItem(numberText(value)); }

void JSONExporter::visit(int, char const* value) { addArrayItem(quoted(value)); }

void JSONExporter::openTable(char const* name) {
  if (name)
    addName(backslashEscape(name));
  else
    m_text += m_fresh ? '[' : ',';
  // Once this child is written the parent is no longer fresh. Its index is 0 when the child is an
  // element, so the parent still closes with ']'.
  State saved;
  saved.fresh = false;
  saved.arrayIndex = name ? -1 : 0;
  m_stack.add(saved);
  m_fresh = true;
  m_arrayIndex = -1;
}

void JSONExporter::closeTable() {
  if (m_arrayIndex != -1)
    m_text += ']';
  else
    m_text += m_fresh ? "{}" : "}";
  // An unmatched closeTable only writes the bracket and leaves the state as it is.
  if (m_stack.size() > 0) {
    m_fresh = m_stack.last().fresh;
    m_arrayIndex = m_stack.last().arrayIndex;
    m_stack.resize(m_stack.size() - 1);
  }
}

void JSONExporter::end() {
  // A root with no entries becomes "{}".
  if (m_text.isEmpty())
    m_text = "{}";
  else
    m_text += m_arrayIndex == -1 ? '}' : ']';
}

}  // namespace lua
