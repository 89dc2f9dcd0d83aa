#pragma once

// The effect-file reader. An effect file names the GLSL vertex and fragment sources of each pass of each
// technique, the render state of each pass and two effect-wide properties; it may include other files and
// switch parts on and off with #define, #ifdef, #else and #endif. #define, #pragma and #version each take
// one argument and are placed, for the file, technique or pass in whose scope they stand, as lines in front
// of every GLSL source of the passes there.
//
//   #version 100
//   sort = none ;
//   technique Default {
//     pass P0 {
//       #ifdef ALPHA  EnableBlending = TRUE ;  #else  EnableBlending = FALSE ;  #endif
//       VertexShader = 2d-sprite.vs ;
//       PixelShader = 2d-sprite.fs ;
//     }
//   }

#include <lang/Array.h>
#include <lang/String.h>

namespace gr {

class GLES2_Context;
class GLES2_Shader;

/// Reads effect files into materials. Static operations only; nothing is kept between calls. Every failure is
/// an exception: gr::GraphicsException with the messages of the effect language, or io::IOException of a
/// file that cannot be read.
class GLES2_EffectParser {
 public:
  /// Reads the effect file at path into the effect: its techniques, passes, properties and compiled
  /// programs; then names the effect and records the path. Errors of the effect text itself and of its GLSL
  /// sources reset the effect (no techniques, disabled) and are thrown as gr::GraphicsException
  /// "Error in effect: {0}\n\n{1}" with the path and the original message; a missing effect file and the
  /// include errors of the effect file pass unchanged.
  static void readEffect(GLES2_Context* context, const lang::String& name, const lang::String& path,
                         GLES2_Shader* effect);

  /// Loads the file, puts each entry and a line feed in front of it in list order, and expands its
  /// includes. The result ends with one zero byte.
  static void loadAndPreProcess(const lang::String& path, const lang::Array<lang::String>& entries,
                                lang::Array<char>& text);

  /// The whole file followed by one zero byte.
  static void loadFileContent(const lang::String& path, lang::Array<char>& text);

  /// Replaces every #include "name" line by the named file's text, itself expanded, resolving every name
  /// against the directory of path. Directives inside // and /* */ comments are left alone. A file may be
  /// included once per expansion (path itself counts as included): a second inclusion throws
  /// "File {0} contains cyclic dependencies ({1}) which are not supported!" ({0} path, {1} the name); a
  /// directive without both quotes on its line throws "File {0}: Malformed #include!" ({0} the file that
  /// holds the directive).
  static void parseIncludes(lang::Array<char>& text, const lang::String& path);

  /// Finds the first #include directive of the zero-terminated text outside comments. On success: name is
  /// the text between the quotes, begin the directive's '#' and end the end of its line (its line feed or
  /// carriage return, or the terminating zero). False when there is none. A directive without both quotes
  /// on its line throws "File {0}: Malformed #include!" with {0} the file argument.
  static bool findIncludeFilename(const char* text, lang::String& name, const char*& begin, const char*& end,
                                  const lang::String& file = lang::String());

  /// Appends the tokens of the zero-terminated text and, for each, the line it begins on (1 for the first).
  /// Blanks, tabs and line ends separate tokens; '#', ';', '=', '{' and '}' are tokens of their own; there
  /// are no quotes, escapes or comments.
  static void tokenize(char* text, lang::Array<lang::String>& tokens, lang::Array<int>& lines);

  /// Builds the effect's techniques, passes and properties from the tokens of the effect file at path,
  /// compiling and linking the GLSL sources of every pass. Throws gr::GraphicsException with the line of
  /// the offending token.
  static void parse(GLES2_Context* context, const lang::String& path, lang::Array<lang::String>& tokens,
                    lang::Array<int>& lines, GLES2_Shader* effect);
};

}  // namespace gr
