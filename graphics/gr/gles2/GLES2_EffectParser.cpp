#include <GLES2/gl2.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_EffectParser.h>
#include <gr/gles2/GLES2_Pass.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_Technique.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <lang/UTFConverter.h>
#include <lang/throwError.h>

#include <climits>
#include <cstring>

using lang::Array;
using lang::Format;
using lang::String;

namespace gr {

namespace {

const char INCLUDE[] = "#include";
// sizeof counts the terminating zero, so subtracting one leaves the eight characters that are
// compared and then skipped.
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

    // Names are compared as written between the quotes, so the same name met twice anywhere in one
    // expansion throws, not only along a cycle.
    for (const String& seen : included) {
      if (seen == name) {
        lang::throwError(GraphicsException(
            Format("File {0} contains cyclic dependencies ({1}) which are not supported!", top, name)));
      }
    }
    included.add(name);

    // Offsets are kept instead of the pointers because the resizes below may move text's storage.
    const int at = int(begin - text.data());
    const int lineEnd = int(end - text.data());
    String includedPath(io::PathName(directory, name).fullPath());
    Array<char> content;
    GLES2_EffectParser::loadFileContent(includedPath, content);
    // The included file is expanded with itself as holder, so a malformed directive inside it is
    // reported under its own path, while a cycle error still names the top file.
    expandIncludes(content, includedPath, top, directory, included);

    // Put the file's bytes (without its terminating zero) in place of the directive.
    const int insert = content.size() - 1;
    const int removed = lineEnd - at;
    const int oldSize = text.size();
    // Example: a directive from 10 to 30 (removed 20), a 51-byte content with its zero (insert 50)
    // and a 100-byte text give newSize 130. The 70 tail bytes from 30, including the kept line end
    // and the terminating zero, move to 60, and the file fills 10 to 59.
    const int newSize = oldSize - removed + insert;
    // Growing before the move gives the shifted tail room; shrinking only after it keeps the
    // tail's bytes until they have been moved down.
    if (insert > removed) text.resize(newSize);
    std::memmove(text.data() + at + insert, text.data() + lineEnd, size_t(oldSize - lineEnd));
    std::memcpy(text.data() + at, content.data(), size_t(insert));
    if (insert < removed) text.resize(newSize);
    // Resume after the inserted text, which is already expanded, so its bytes are not scanned
    // again.
    offset = at + insert;
  }
}

// Rejects a punctuation token where a name or value must stand.
bool isPunctuation(const String& token) { return token.length() == 1 && std::strchr("#;={}", token[0]) != nullptr; }

[[noreturn]] void throwAtLine(const char* pattern, int line) {
  lang::throwError(GraphicsException(Format(pattern, line)));
}

[[noreturn]] void throwAtLine(const char* pattern, int line, const String& argument) {
  lang::throwError(GraphicsException(Format(pattern, line, argument)));
}

/// The parse of one effect file: the tokens, the position, the block state and the directive scopes.
class EffectParse {
 public:
  // The first scope holds the file's own entries and stays for the whole parse. The path, tokens
  // and lines are held by reference and must outlive the parse.
  EffectParse(const String& path, Array<String>& tokens, Array<int>& lines, GLES2_Shader* effect)
      : m_path(path), m_directory(directoryOf(path)), m_tokens(tokens), m_lines(lines), m_effect(effect) {
    m_scopes.add(Array<String>());
  }

  void run() {
    while (m_position < m_tokens.size()) {
      const String& token = m_tokens[m_position];
      // A '#' is handled before the state is looked at, so directives may stand anywhere,
      // including between the properties of a pass.
      if (token == "#") {
        directive();
      } else if (m_state == OUTSIDE) {
        outside(token);
      } else if (m_state == IN_TECHNIQUE) {
        inTechnique(token);
      } else {
        inPass(token);
      }
    }
    // A technique or pass is still open when the tokens run out.
    if (m_state != OUTSIDE) lang::throwError(GraphicsException(Format("Unexpected EOF while parsing file")));
  }

 private:
  enum State { OUTSIDE, IN_TECHNIQUE, IN_PASS };

  const String& m_path;
  const String m_directory;
  Array<String>& m_tokens;
  Array<int>& m_lines;
  GLES2_Shader* m_effect;
  int m_position = 0;
  State m_state = OUTSIDE;
  /// Directive entries ("#define NAME") of the file, then of the open technique, then of the open pass.
  Array<Array<String>> m_scopes;
  lang::Ptr<GLES2_Technique> m_technique;
  lang::Ptr<GLES2_Pass> m_pass;
  // GL names of the shaders compiled for the open pass; 0 means that stage has not been given yet.
  unsigned m_vertexShader = 0;
  unsigned m_pixelShader = 0;

  int line(int index) const { return m_lines[index]; }
  bool has(int index) const { return index < m_tokens.size(); }

  bool defined(const String& name) const {
    // Only open scopes are searched; a closed technique or pass has already had its scope removed.
    for (const Array<String>& scope : m_scopes)
      for (const String& entry : scope)
        // The argument of "#define " and "#pragma " starts at the ninth character; a "#version " argument
        // one later, so a version never defines a name.
        if (entry.length() > 8 && entry.substring(8) == name) return true;
    return false;
  }

  /// Moves past the token where an inactive branch ends: an else or endif word outside nested branches.
  /// With stopAtElse false only endif ends it.
  void skipBranch(int from, bool stopAtElse) {
    // The words ifdef, else and endif are matched on their own; the '#' tokens in front of them
    // are passed over like any other token. Example: for ifdef A, then # ifdef B, # endif, # else,
    // the inner ifdef raises depth to 1 and its endif lowers it to 0, so the scan stops at else.
    int depth = 0;
    int i = from;
    for (; i < m_tokens.size(); ++i) {
      const String& t = m_tokens[i];
      if (depth < 1 && ((stopAtElse && t == "else") || t == "endif")) break;
      if (t == "ifdef") ++depth;
      if (t == "endif") --depth;
    }
    // Position lands one past the word that ended the branch; when no such word is found, it lands
    // past the last token, which ends run().
    m_position = i + 1;
  }

  void directive() {
    const int i = m_position;
    const char* eof = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";
    if (!has(i + 1)) throwAtLine(eof, line(i));
    const String& word = m_tokens[i + 1];
    // Example: the tokens # define ALPHA add the entry "#define ALPHA" to the innermost open scope
    // and move three tokens on.
    if (word == "define" || word == "pragma" || word == "version") {
      if (!has(i + 2)) throwAtLine(eof, line(i));
      const String& argument = m_tokens[i + 2];
      String entry("#");
      entry += word;
      entry += ' ';
      entry += argument;
      m_scopes.last().add(entry);
      if (argument == "ENABLE_MOVEUV") m_effect->setVector("TEX0_OFFSET", math::float4(0.f, 0.f, 0.f, 0.f));
      m_position = i + 3;
    } else if (word == "ifdef") {
      if (!has(i + 2)) throwAtLine(eof, line(i));
      // A true #ifdef continues after its name, and the #else it later meets skips on to #endif. A
      // false one skips to its #else or #endif and continues after it.
      if (defined(m_tokens[i + 2]))
        m_position = i + 3;
      else
        skipBranch(i + 3, true);
    } else if (word == "else") {
      skipBranch(i + 2, false);
    } else if (word == "endif") {
      // Reached at the end of a taken branch; only the '#' and the word are dropped.
      m_position = i + 2;
    } else {
      throwAtLine("Line {0}: Unsupported pre-prosessor directive {1}", line(i), word);
    }
  }

  /// "technique" or "pass", its name and "{".
  void blockStart(const char* kind) {
    // Checks only; the caller moves past the keyword, the name and '{' itself.
    const int i = m_position;
    if (!has(i + 2)) {
      lang::throwError(GraphicsException(Format("Line {0}: Unexpected EOF while parsing '{1}'", line(i), kind)));
    }
    if (isPunctuation(m_tokens[i + 1])) {
      lang::throwError(GraphicsException(
          Format("Line {0}: Malformed or missing name '{1}' for '{2}'", line(i), m_tokens[i + 1], kind)));
    }
    if (m_tokens[i + 2] != "{") {
      lang::throwError(
          GraphicsException(Format("Line {0}: Expected '{1}' instead of: {2}", line(i), "{", m_tokens[i + 2])));
    }
  }

  /// Checks the property at the position: key, "=", value and ";".
  void property(const char* eof) {
    // Does not move the position; the callers advance four tokens after it returns.
    const int i = m_position;
    if (!has(i + 3)) throwAtLine(eof, line(i));
    if (isPunctuation(m_tokens[i])) throwAtLine("Line {0}: Malformed name '{1}' for property!", line(i), m_tokens[i]);
    if (m_tokens[i + 1] != "=") {
      throwAtLine("Line {0}: Malformed property! Expecting '=' instead of {1}", line(i), m_tokens[i + 1]);
    }
    if (isPunctuation(m_tokens[i + 2])) {
      throwAtLine("Line {0}: Malformed value '{1}' for property!", line(i), m_tokens[i + 2]);
    }
    if (m_tokens[i + 3] != ";") {
      throwAtLine("Line {0}: Malformed property! Expecting ';' instead of {1}", line(i), m_tokens[i + 3]);
    }
  }

  void outside(const String& token) {
    const int i = m_position;
    if (token == "}") {
      throwAtLine("Line {0}: Unexpected '{1}' encountered", line(i), token);
    } else if (token == "technique") {
      blockStart("technique");
      // The name is token i + 1, checked by blockStart; the new scope collects the technique's
      // directive entries.
      m_technique = new GLES2_Technique(m_tokens[i + 1]);
      m_effect->addTechnique(m_technique);
      m_scopes.add(Array<String>());
      m_state = IN_TECHNIQUE;
      m_position = i + 3;
    } else {
      property("Line {0}: Unexpected EOF while parsing property");
      m_effect->addProperty(m_tokens[i], m_tokens[i + 2]);
      m_position = i + 4;
    }
  }

  void inTechnique(const String& token) {
    const int i = m_position;
    if (token == "}") {
      // Closing the technique drops its scope, so its names no longer satisfy #ifdef and its
      // entries no longer go in front of later sources.
      m_scopes.resize(m_scopes.size() - 1);
      m_technique = nullptr;
      m_state = OUTSIDE;
      m_position = i + 1;
    } else if (token == "pass") {
      blockStart("pass");
      m_pass = new GLES2_Pass(m_tokens[i + 1]);
      m_technique->addPass(m_pass);
      m_scopes.add(Array<String>());
      m_vertexShader = m_pixelShader = 0;
      m_state = IN_PASS;
      m_position = i + 3;
    } else {
      throwAtLine("Line {0}: Unexpected token '{1}', expecting 'pass'", line(i), token);
    }
  }

  void inPass(const String& token) {
    const int i = m_position;
    if (token == "}") {
      if (!m_vertexShader) throwAtLine("Line {0}: Pass missing vertex shader!", line(i));
      if (!m_pixelShader) throwAtLine("Line {0}: Pass missing pixel shader!", line(i));
      // Both shaders were set on this pass's platform shader when their properties were read.
      // Linking uses them, and the resulting program object becomes the program of the pass's
      // render state.
      GLES2_Shader_Platform* program = m_pass->getPlatformShader();
      program->createShaderProgram(m_vertexShader, m_pixelShader);
      m_pass->getState()->program = program->getProgramObject();
      m_scopes.resize(m_scopes.size() - 1);
      m_vertexShader = m_pixelShader = 0;
      m_pass = nullptr;
      m_state = IN_TECHNIQUE;
      m_position = i + 1;
      return;
    }

    property("Line {0}: Unexpected EOF while parsing pass property");
    const String& key = m_tokens[i];
    const String& value = m_tokens[i + 2];
    if (key == "VertexShader" || key == "PixelShader") {
      const bool vertex = key == "VertexShader";
      // Shader sources resolve against the effect file's directory.
      const String sourcePath(io::PathName(m_directory, value).fullPath());
      // Entries of the file scope come first, then those of the technique, then those of the pass;
      // each ends up on its own line in front of the source, in this order.
      Array<String> entries;
      for (const Array<String>& scope : m_scopes)
        for (const String& entry : scope) entries.add(entry);
      Array<char> source;
      GLES2_EffectParser::loadAndPreProcess(sourcePath, entries, source);
      GLES2_Shader_Platform* program = m_pass->getPlatformShader();
      if (vertex) {
        const unsigned shader = GLES2_Shader_Platform::compileVertexShader(source, sourcePath);
        // A second source for the same stage replaces the first, which nobody else holds.
        if (m_vertexShader) glDeleteShader(m_vertexShader);
        program->setVertexShader(shader);
        m_vertexShader = shader;
      } else {
        const unsigned shader = GLES2_Shader_Platform::compilePixelShader(source, sourcePath);
        if (m_pixelShader) glDeleteShader(m_pixelShader);
        program->setPixelShader(shader);
        m_pixelShader = shader;
      }
    } else {
      m_pass->addProperty(key, value);
    }
    m_position = i + 4;
  }
};

}  // namespace

void GLES2_EffectParser::readEffect(GLES2_Context* context, const String& name, const String& path,
                                    GLES2_Shader* effect) {
  Array<char> text;
  loadAndPreProcess(path, Array<String>(), text);
  Array<String> tokens;
  Array<int> lines;
  tokenize(text.data(), tokens, lines);
  try {
    parse(context, path, tokens, lines, effect);
  } catch (const lang::Exception& e) {
    // Reset drops whatever the partial parse added to the effect before the wrapped error is
    // thrown.
    effect->reset();
    lang::throwError(GraphicsException(Format("Error in effect: {0}\n\n{1}", path, e.getMessage().format())));
  }
  // Only a successful parse names the effect and records its path.
  effect->setName(name);
  effect->setFilePath(path);
}

void GLES2_EffectParser::parse(GLES2_Context*, const String& path, Array<String>& tokens, Array<int>& lines,
                               GLES2_Shader* effect) {
  EffectParse(path, tokens, lines, effect).run();
}

void GLES2_EffectParser::loadFileContent(const String& path, Array<char>& text) {
  io::FileInputStream in(path);
  const int size = in.available();
  // One byte more than the file must still fit in an int.
  if (size < 0 || size == INT_MAX)
    lang::throwError(io::IOException(Format("Failed to read {1} bytes from {0}", path, size)));
  text.resize(size + 1);
  int done = 0;
  while (done < size) {
    const int n = in.read(text.data() + done, size - done);
    // A short or failed read stops the loop, and the array is then cut to what was read. Example:
    // with size 100 and 96 bytes read, the array holds 97 bytes with the zero at 96.
    if (n <= 0) break;
    done += n;
  }
  text.resize(done + 1);
  text[done] = 0;
}

void GLES2_EffectParser::loadAndPreProcess(const String& path, const Array<String>& entries, Array<char>& text) {
  loadFileContent(path, text);
  // Example: the entries "#define A" and "#version 100" give a front of 10 + 13 = 23. The file's
  // bytes and its zero move up 23 places, and the entries fill the front, each ending in a line
  // feed.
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
  // Expansion runs on the combined text, so included files land after the entry lines.
  parseIncludes(text, path);
}

void GLES2_EffectParser::parseIncludes(Array<char>& text, const String& path) {
  Array<String> included;
  // The top file is seeded under its file name, so an #include that names it with the same text
  // counts as a second inclusion.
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
  // The line end is searched from after the directive word. It stays in the text when the
  // directive is replaced, because end points at it rather than past it.
  const char* lineEnd = directive + INCLUDE_LENGTH;
  while (*lineEnd && !isLineEnd(*lineEnd)) ++lineEnd;

  // Both quotes must lie on the directive's line; anything between the word and the first quote is
  // ignored.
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
    // Only a line feed counts a line, so a carriage return and line feed pair counts once.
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
      // Example: "sort=none;" gives sort, =, none and ; on the same line, and "2d-sprite.vs" stays
      // one token because '-' and '.' separate nothing.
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
