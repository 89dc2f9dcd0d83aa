/*
 * Builds compact JSON text from visitor events by appending to one string. m_started is a stack
 * with one entry per open bracket: open pushes 0 and close pops. item checks the top entry to
 * write a comma before every item but the first in its container, then writes the escaped key when
 * there is one. start and end reuse open and close with braces, so the outermost container is
 * written as an object.
 */
#include <stdio.h>
#include <stdlib.h>
#include <util/JSONWriter.h>

#include <cmath>

namespace util {

JSONWriter::JSONWriter() {}

JSONWriter::~JSONWriter() {}

lang::String JSONWriter::doubleToString(double value) {
  char buffer[40];
  snprintf(buffer, sizeof buffer, "%.16g", value);
  // Sixteen significant digits can round to a neighbouring double; when the text does not read
  // back equal, seventeen are used, which suffice for any double. The isfinite test keeps NaN,
  // which never compares equal, from forcing the second format.
  if (std::isfinite(value) && strtod(buffer, nullptr) != value) snprintf(buffer, sizeof buffer, "%.17g", value);
  return lang::String(buffer);
}

lang::String JSONWriter::backslashEscape(char const* text) {
  lang::String out;
  if (!text) return out;
  // Bytes are read unsigned so that those of 128 and above, such as UTF-8 bytes, fail the c < 32
  // test and are copied unchanged.
  for (unsigned char const* p = reinterpret_cast<unsigned char const*>(text); *p; ++p) {
    unsigned char c = *p;
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
      case '/':
      case '\\':
        out += '\\';
        out += char(c);
        break;
      default:
        if (c < 32) {
          char code[8];
          snprintf(code, sizeof code, "\\u%04x", unsigned(c));
          out += code;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

void JSONWriter::open(char bracket) {
  m_text += bracket;
  m_started.add(0);
}

void JSONWriter::close(char bracket) {
  m_text += bracket;
  // A close with no open container still writes the bracket but leaves the empty stack alone.
  if (m_started.size() > 0) m_started.resize(m_started.size() - 1);
}

void JSONWriter::item(char const* key) {
  // With no open container no comma is ever written.
  if (m_started.size() > 0) {
    if (m_started.last())
      m_text += ',';
    else
      m_started.last() = 1;
  }
  if (key) {
    m_text += '"';
    m_text += backslashEscape(key);
    m_text += "\":";
  }
}

void JSONWriter::visit(char const* key, char const* value) {
  item(key);
  m_text += '"';
  m_text += backslashEscape(value);
  m_text += '"';
}

void JSONWriter::visit(char const* key, double value) {
  item(key);
  m_text += std::isfinite(value) ? doubleToString(value) : lang::String("null");
}

void JSONWriter::visit(char const* key, bool value) {
  item(key);
  m_text += value ? "true" : "false";
}

void JSONWriter::visit(char const* key) {
  item(key);
  m_text += "null";
}

void JSONWriter::startObject(char const* key) {
  item(key);
  open('{');
}

void JSONWriter::endObject() { close('}'); }

void JSONWriter::startArray(char const* key) {
  item(key);
  open('[');
}

void JSONWriter::endArray() { close(']'); }

void JSONWriter::start() { open('{'); }

void JSONWriter::end() { close('}'); }

}  // namespace util
