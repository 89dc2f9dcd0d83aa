#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_EffectParser.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/UTFConverter.h>
#include <lang/throwError.h>

#include <cstring>

using lang::Array;
using lang::Format;
using lang::String;

namespace gr {

namespace {

const char INCLUDE[] = "#include";
const int INCLUDE_LENGTH = sizeof(INCLUDE) - 1;

/// The directory part of a path, prefix included ("C:/x/" of "C:/x/y.fx").
String directoryOf(const String& path) {
  io::PathName p(path);
  String dir(p.prefix());
  dir += p.directory();
  return dir;
}

/// One character per byte.
String asciiString(const char* begin, const char* end) {
  return String(begin, int(end - begin), lang::UTFConverter(lang::UTFConverter::ASCII));
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

[[noreturn]] void throwMalformedInclude(const String& file) {
  lang::throwError(GraphicsException(Format("File {0}: Malformed #include!", file)));
}

/// Expands the includes of text, the content of the file holder, depth first: each included file is
/// expanded before it is put in place, so the text before the current position never holds a directive.
void expandIncludes(Array<char>& text, const String& holder, const String& top, const String& directory,
                    Array<String>& included) {
  int offset = 0;
  for (;;) {
    String name;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!GLES2_EffectParser::findIncludeFilename(text.data() + offset, name, begin, end, holder)) return;

    for (const String& seen : included) {
      if (seen == name) {
        lang::throwError(GraphicsException(
            Format("File {0} contains cyclic dependencies ({1}) which are not supported!", top, name)));
      }
    }
    included.add(name);

    const int at = int(begin - text.data());
    const int lineEnd = int(end - text.data());
    String includedPath(io::PathName(directory, name).fullPath());
    Array<char> content;
    GLES2_EffectParser::loadFileContent(includedPath, content);
    expandIncludes(content, includedPath, top, directory, included);

    // Put the file's bytes (without its terminating zero) in place of the directive.
    const int insert = content.size() - 1;
    const int removed = lineEnd - at;
    const int oldSize = text.size();
    const int newSize = oldSize - removed + insert;
    if (insert > removed) text.resize(newSize);
    std::memmove(text.data() + at + insert, text.data() + lineEnd, size_t(oldSize - lineEnd));
    std::memcpy(text.data() + at, content.data(), size_t(insert));
    if (insert < removed) text.resize(newSize);
    offset = at + insert;
  }
}

}  // namespace

void GLES2_EffectParser::loadFileContent(const String& path, Array<char>& text) {
  io::FileInputStream in(path);
  const int size = in.available();
  text.resize(size + 1);
  int done = 0;
  while (done < size) {
    const int n = in.read(text.data() + done, size - done);
    if (n <= 0) break;
    done += n;
  }
  text.resize(done + 1);
  text[done] = 0;
}

void GLES2_EffectParser::loadAndPreProcess(const String& path, const Array<String>& entries, Array<char>& text) {
  loadFileContent(path, text);
  int front = 0;
  for (const String& entry : entries) front += entry.length() + 1;
  if (front > 0) {
    const int oldSize = text.size();
    text.resize(oldSize + front);
    std::memmove(text.data() + front, text.data(), size_t(oldSize));
    char* out = text.data();
    for (const String& entry : entries) {
      std::memcpy(out, entry.c_str(), size_t(entry.length()));
      out += entry.length();
      *out++ = '\n';
    }
  }
  parseIncludes(text, path);
}

void GLES2_EffectParser::parseIncludes(Array<char>& text, const String& path) {
  Array<String> included;
  included.add(io::PathName(path).filename());
  expandIncludes(text, path, path, directoryOf(path), included);
}

bool GLES2_EffectParser::findIncludeFilename(const char* text, String& name, const char*& begin, const char*& end,
                                             const String& file) {
  // Find "#include" outside comments: a // comment runs to the end of its line, a /* comment to its */.
  const char* p = text;
  for (;;) {
    const char c = *p;
    if (c == 0) return false;
    if (c == '/' && p[1] == '/') {
      p += 2;
      while (*p && !isLineEnd(*p)) ++p;
    } else if (c == '/' && p[1] == '*') {
      p += 2;
      while (*p && !(p[0] == '*' && p[1] == '/')) ++p;
      if (*p) p += 2;
    } else if (c == '#' && std::strncmp(p, INCLUDE, INCLUDE_LENGTH) == 0) {
      break;
    } else {
      ++p;
    }
  }

  const char* directive = p;
  const char* lineEnd = directive + INCLUDE_LENGTH;
  while (*lineEnd && !isLineEnd(*lineEnd)) ++lineEnd;

  const char* open = directive + INCLUDE_LENGTH;
  while (open < lineEnd && *open != '"') ++open;
  if (open == lineEnd) throwMalformedInclude(file);
  const char* close = open + 1;
  while (close < lineEnd && *close != '"') ++close;
  if (close == lineEnd) throwMalformedInclude(file);

  name = asciiString(open + 1, close);
  begin = directive;
  end = lineEnd;
  return true;
}

void GLES2_EffectParser::tokenize(char* text, Array<String>& tokens, Array<int>& lines) {
  int line = 1;
  const char* p = text;
  for (;;) {
    const char c = *p;
    if (c == 0) return;
    if (c == '\n') {
      ++line;
      ++p;
    } else if (c == '\t' || c == '\r' || c == ' ') {
      ++p;
    } else if (c == '#' || c == ';' || c == '=' || c == '{' || c == '}') {
      tokens.add(asciiString(p, p + 1));
      lines.add(line);
      ++p;
    } else {
      const char* start = p;
      while (*p && *p != '\t' && *p != '\n' && *p != '\r' && *p != ' ' && *p != '#' && *p != ';' && *p != '=' &&
             *p != '{' && *p != '}')
        ++p;
      tokens.add(asciiString(start, p));
      lines.add(line);
    }
  }
}

}  // namespace gr
