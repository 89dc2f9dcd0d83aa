// The builder's source: one statement per line, read into a description of the asset file to write. Every
// element keeps the line it came from, so that later checks can name it.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetbuild {

/// A failure with the message the builder prints ("file:line: text" or a plain text).
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// One sprite of a sheet: a rectangle of the sheet's image, or (packed sheets) a PNG file of its own.
struct SpriteDef {
  int line = 0;
  std::string name;
  /// Packed sheets: the sprite's image, relative to the source's directory.
  std::string file;
  int x = 0, y = 0, width = 0, height = 0;
  /// The pivot from the left and top edges; pivotCenter puts it at (width / 2, height / 2).
  int pivotX = 0, pivotY = 0;
  bool pivotCenter = false;
};

struct SheetDef {
  int line = 0;
  /// The image: an input (relative to the source) for a sheet of rectangles, the file to write for a packed one.
  std::string image;
  bool pack = false;
  /// Packed sheets: empty pixels around every sprite, and the image width (0 chooses one).
  int padding = 2;
  int width = 0;
  std::vector<SpriteDef> sprites;
};

struct PartDef {
  int line = 0;
  std::string sprite;
  int x = 0, y = 0;
};

struct CompoDef {
  int line = 0;
  std::string name;
  std::vector<PartDef> parts;
};

struct GlyphDef {
  int line = 0;
  unsigned code = 0;
  int x = 0, y = 0, width = 0, height = 0, baseline = 0;
};

struct FontDef {
  int line = 0;
  /// The font image: written for a TrueType font, an input (relative to the source) otherwise.
  std::string image;
  int leading = 0;
  int tracking = 0;
  /// TrueType font file (relative to the source) and pixel size; empty for a font from a glyph image.
  std::string truetype;
  int truetypeLine = 0;
  int size = 0;
  /// Characters to rasterise from the TrueType font, in order; the line of the statement that named them.
  std::vector<unsigned> chars;
  int charsLine = 0;
  /// Glyphs of a glyph image.
  std::vector<GlyphDef> glyphs;
};

struct TextDef {
  int line = 0;
  std::string id;
  /// Locale code to text (UTF-8), with the line of each.
  std::map<std::string, std::pair<std::string, int>> byLocale;
};

struct TextsDef {
  int line = 0;
  std::vector<std::string> locales;
  std::vector<TextDef> texts;
};

/// Everything one source file describes; each part becomes one chunk of the asset file.
struct SourceFile {
  /// The source's path as given, and its directory (with a trailing '/', or empty).
  std::string path;
  std::string directory;
  std::optional<SheetDef> sheet;
  std::vector<CompoDef> compos;
  std::optional<FontDef> font;
  std::optional<TextsDef> texts;

  /// Reads and checks the statements of the file. Throws BuildError naming the file and line.
  static SourceFile read(const std::string& path);

  /// "path:line: message" as a BuildError.
  [[noreturn]] void fail(int line, const std::string& message) const;
  /// A path named in the source, resolved against the source's directory.
  std::string resolve(const std::string& name) const;
};

/// The source language, printed by --help.
extern const char* const SOURCE_LANGUAGE;

}  // namespace assetbuild
