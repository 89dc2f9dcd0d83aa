// assetbuild: writes the game's asset files (sprite sheets, composite sprite sets, bitmap fonts and localised
// text sets, in the chunked container layout) from a readable source file and PNG images, and writes the images
// those files name beside them.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Packer.h"
#include "Png.h"
#include "SourceFile.h"
#include "TrueTypeFont.h"

using namespace assetbuild;

namespace {

// Printed before SOURCE_LANGUAGE for --help. On a wrong count of arguments it is printed alone to
// stderr.
const char* const USAGE = R"(usage: assetbuild [--depfile FILE] SOURCE OUTPUT
       assetbuild --help

Builds the asset file OUTPUT (a sprite sheet, composite sprite set, bitmap font or text set, or several of
them in one file) from the description in SOURCE. The images that OUTPUT names are written beside it under
their file names, so OUTPUT's directory holds everything the game loads. With --depfile, a make-style list of
every file the build read is written to FILE (for build systems). Exits with 0 on success; on failure prints
the file and line at fault and exits with 1, leaving no output behind.

)";

// One file to write, held entirely in memory until writeOutputs.
struct Output {
  std::string path;
  std::vector<uint8_t> bytes;
};

// Returns the part after the last '/': "art/ui.png" gives "ui.png", a path without a slash comes
// back whole, and "art/" gives an empty name.
std::string fileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash ("art/ui.png" gives "art/"), or returns empty, so it can be prefixed
// directly to a file name.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot open: " + strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw BuildError(path + ": cannot read");
  return bytes;
}

// Writes every output through a temporary name and renames it into place, so a failed build leaves none.
void writeOutputs(const std::vector<Output>& outputs) {
  // Holds the temporaries written so far. The renames run only after every temporary exists, and
  // the catch removes each one listed here.
  std::vector<std::string> done;
  try {
    for (const Output& output : outputs) {
      const std::string temporary = output.path + ".tmp";
      {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw BuildError(output.path + ": cannot create: " + strerror(errno));
        out.write(reinterpret_cast<const char*>(output.bytes.data()), std::streamsize(output.bytes.size()));
        out.close();
        // Checking after close also catches errors that only surface when the buffered data is
        // flushed.
        if (!out) {
          remove(temporary.c_str());
          throw BuildError(output.path + ": cannot write");
        }
      }
      done.push_back(temporary);
    }
    // done[i] belongs to outputs[i] because the first loop pushes one temporary per output in the
    // same order.
    for (size_t i = 0; i < outputs.size(); ++i)
      if (rename(done[i].c_str(), outputs[i].path.c_str()) != 0)
        throw BuildError(outputs[i].path + ": cannot replace: " + strerror(errno));
  } catch (...) {
    for (const std::string& temporary : done) remove(temporary.c_str());
    throw;
  }
}

// Gathers every output of one build in memory. Each chunk step appends the images it needs and
// records the files it read, and build() then puts the asset file itself first.
class Builder {
 public:
  Builder(const SourceFile& source, const std::string& output) : m_source(source), m_output(output) {}

  std::vector<Output> build();
  /// Every file the build read.
  const std::vector<std::string>& inputs() const { return m_inputs; }

 private:
  // A reference, so the SourceFile must outlive the Builder; main keeps both in the same scope.
  const SourceFile& m_source;
  std::string m_output;
  std::vector<Output> m_outputs;
  std::vector<std::string> m_inputs;
  // Base names already claimed by an image, used to refuse two images that would land on the same
  // file.
  std::set<std::string> m_imageNames;

  std::string at(int line) const { return m_source.path + ":" + std::to_string(line); }
  /// Runs a step whose failures name a file of their own, and prefixes the source line that asked for it.
  template <class F>
  auto located(int line, F step) -> decltype(step()) {
    try {
      return step();
    } catch (const BuildError& e) {
      throw BuildError(at(line) + ": " + e.what());
    }
  }
  /// The name an image takes beside the output; two images may not take the same one.
  std::string imageName(const std::string& name, int line);
  void addImage(const std::string& name, std::vector<uint8_t> bytes) {
    m_outputs.push_back({directoryOf(m_output) + name, std::move(bytes)});
  }
  void copyImage(const std::string& name, const std::string& source, int line);
  /// Fails at the line when the rectangle reaches beyond the image.
  void checkWithin(const Picture& image, int line, const std::string& what, int x, int y, int w, int h) const {
    if (x + w > image.width || y + h > image.height) {
      m_source.fail(line, what + " reaches beyond the image (" + std::to_string(image.width) + " x " +
                              std::to_string(image.height) + ")");
    }
  }

  void sheet(Bytes& chunks);
  void compos(Bytes& chunks);
  void font(Bytes& chunks);
  void texts(Bytes& chunks);
};

// Only the base name is kept, because images are written beside the output whatever directory the
// source gives. It must be non-empty, differ from the output's own name and be unused.
std::string Builder::imageName(const std::string& name, int line) {
  const std::string base = fileName(name);
  if (base.empty()) m_source.fail(line, "the image needs a file name");
  if (base == fileName(m_output)) m_source.fail(line, "the image " + base + " would overwrite the output");
  if (!m_imageNames.insert(base).second) m_source.fail(line, "two images would both be written as " + base);
  return base;
}

void Builder::copyImage(const std::string& name, const std::string& source, int line) {
  // Copies the input image byte for byte rather than re-encoding it, and records it as a build
  // input.
  std::vector<uint8_t> bytes = located(line, [&] { return readBytes(source); });
  m_inputs.push_back(source);
  addImage(name, std::move(bytes));
}

void Builder::sheet(Bytes& chunks) {
  const SheetDef& sheet = *m_source.sheet;
  const std::string name = imageName(sheet.image, sheet.line);
  // A copy, so packing can fill in coordinates and sizes without touching the parsed source.
  std::vector<SpriteDef> sprites = sheet.sprites;
  if (sheet.pack) {
    std::vector<Picture> pictures;
    std::vector<PackItem> items;
    for (const SpriteDef& sprite : sprites) {
      const std::string path = m_source.resolve(sprite.file);
      // Pictures, items and sprites grow in step, so index i refers to the same sprite in all
      // three.
      pictures.push_back(located(sprite.line, [&] { return readPng(path); }));
      m_inputs.push_back(path);
      PackItem item;
      item.width = pictures.back().width;
      item.height = pictures.back().height;
      items.push_back(item);
    }
    int width = 0, height = 0;
    // A sheet width of 0 lets the packer choose one; a given width is fixed and only the height
    // may grow, which the two messages reflect.
    if (!pack(items, sheet.padding, sheet.width, &width, &height)) {
      m_source.fail(sheet.line, sheet.width ? "the sprites do not fit into a sheet of width " +
                                                  std::to_string(sheet.width) + " and height 8192"
                                            : "the sprites do not fit into a sheet of 8192 x 8192 pixels");
    }
    Picture image(width, height);
    for (size_t i = 0; i < sprites.size(); ++i) {
      image.paste(pictures[i], items[i].x, items[i].y);
      sprites[i].x = items[i].x;
      sprites[i].y = items[i].y;
      // A packed sprite's size is its PNG's size, taken from the item.
      sprites[i].width = items[i].width;
      sprites[i].height = items[i].height;
    }
    addImage(name, encodePng(image));
  } else {
    const std::string path = m_source.resolve(sheet.image);
    const Picture image = located(sheet.line, [&] { return readPng(path); });
    // Each rectangle is checked against the decoded image before the unchanged file is copied out.
    for (const SpriteDef& sprite : sprites)
      checkWithin(image, sprite.line, "sprite \"" + sprite.name + "\"", sprite.x, sprite.y, sprite.width,
                  sprite.height);
    copyImage(name, path, sheet.line);
  }
  Bytes body;
  // Each chunk body begins with the int16 value 1.
  body.int16(1);
  body.utf(name);
  body.int16(int(sprites.size()));
  for (const SpriteDef& sprite : sprites) {
    body.utf(sprite.name);
    body.int16(sprite.x);
    body.int16(sprite.y);
    body.int16(sprite.width);
    body.int16(sprite.height);
    // A centred pivot uses integer halves, so a sprite 15 wide gets pivot x 7.
    body.int16(sprite.pivotCenter ? sprite.width / 2 : sprite.pivotX);
    body.int16(sprite.pivotCenter ? sprite.height / 2 : sprite.pivotY);
  }
  chunks.chunk("SPRT", body);
}

void Builder::compos(Bytes& chunks) {
  Bytes body;
  body.int16(1);
  body.int16(int(m_source.compos.size()));
  for (const CompoDef& compo : m_source.compos) {
    body.utf(compo.name);
    body.int16(int(compo.parts.size()));
    for (const PartDef& part : compo.parts) {
      body.utf(part.sprite);
      body.int16(part.x);
      body.int16(part.y);
    }
  }
  chunks.chunk("COMP", body);
}

void Builder::font(Bytes& chunks) {
  const FontDef& font = *m_source.font;
  const std::string name = imageName(font.image, font.line);
  // Glyph-image fonts use the parsed glyphs; a TrueType font replaces them with the rasterised
  // ones.
  std::vector<GlyphDef> glyphs = font.glyphs;
  if (!font.truetype.empty()) {
    const std::string path = m_source.resolve(font.truetype);
    std::vector<unsigned> chars = font.chars;
    // With no characters listed, the printable ASCII range 32 to 126 is used (95 characters).
    if (chars.empty())
      for (unsigned c = 32; c <= 126; ++c) chars.push_back(c);
    std::vector<RasterGlyph> raster;
    // Uses a padding of 2. Character errors name the chars line, or fall back to the truetype line
    // when no chars statement set one.
    const Picture image = rasteriseTrueType(path, font.size, chars, 2, at(font.truetypeLine),
                                            font.charsLine ? at(font.charsLine) : at(font.truetypeLine), &raster);
    m_inputs.push_back(path);
    glyphs.clear();
    for (const RasterGlyph& r : raster) {
      GlyphDef glyph;
      glyph.code = r.code;
      glyph.x = r.x;
      glyph.y = r.y;
      glyph.width = r.width;
      glyph.height = r.height;
      glyph.baseline = r.baseline;
      glyphs.push_back(glyph);
    }
    addImage(name, encodePng(image));
  } else {
    // A font from a glyph image needs at least one glyph line.
    if (glyphs.empty())
      m_source.fail(font.line, "the font has no glyphs: give \"truetype\", or \"glyph\" or \"grid\" lines");
    const std::string path = m_source.resolve(font.image);
    const Picture image = located(font.line, [&] { return readPng(path); });
    for (const GlyphDef& glyph : glyphs) {
      checkWithin(image, glyph.line, "the glyph of code " + std::to_string(glyph.code), glyph.x, glyph.y, glyph.width,
                  glyph.height);
    }
    copyImage(name, path, font.line);
  }
  Bytes body;
  body.int16(1);
  body.utf(name);
  body.int16(font.leading);
  body.int16(font.tracking);
  body.int16(int(glyphs.size()));
  for (const GlyphDef& glyph : glyphs) {
    body.int16(int(glyph.code));
    body.int16(glyph.x);
    body.int16(glyph.y);
    body.int16(glyph.width);
    body.int16(glyph.height);
    body.int16(glyph.baseline);
  }
  chunks.chunk("FONT", body);
}

// Writes the list of locales, then the list of ids, then one group per locale in locale order,
// each holding its texts in id order. at() throws std::out_of_range if a text lacks a locale,
// which main reports as a generic exception.
void Builder::texts(Bytes& chunks) {
  const TextsDef& texts = *m_source.texts;
  Bytes body;
  body.int16(1);
  Bytes locales;
  locales.int16(int(texts.locales.size()));
  for (const std::string& locale : texts.locales) locales.utf(locale);
  body.chunk("LDAT", locales);
  Bytes ids;
  ids.int16(int(texts.texts.size()));
  for (const TextDef& text : texts.texts) ids.utf(text.id);
  body.chunk("LIDS", ids);
  for (const std::string& locale : texts.locales) {
    Bytes group;
    for (const TextDef& text : texts.texts) group.utf(text.byLocale.at(locale).first);
    body.chunk("TXGP", group);
  }
  chunks.chunk("TEXT", body);
}

// The source is the first input recorded; the chunks follow in a fixed order: sheet, composites,
// font, texts.
std::vector<Output> Builder::build() {
  m_inputs.push_back(m_source.path);
  Bytes chunks;
  if (m_source.sheet) sheet(chunks);
  if (!m_source.compos.empty()) compos(chunks);
  if (m_source.font) font(chunks);
  // The text chunk's sub-chunks run to the end of the file, so it comes last.
  if (m_source.texts) texts(chunks);
  // Keeps the chunk bytes plus 8 within INT_MAX.
  if (chunks.size() > size_t(INT_MAX) - 8) throw BuildError(m_output + ": the asset file would exceed 2 GB");
  // The asset file goes first in the list, ahead of the images the chunk steps added, so it is
  // written and renamed first.
  m_outputs.insert(m_outputs.begin(), Output{m_output, container(chunks).bytes()});
  return m_outputs;
}

// Make-style dependency text: spaces and '#' escaped, '$' doubled.
std::string escapeForMake(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

void writeDepfile(const std::string& depfile, const std::string& output, const std::vector<std::string>& inputs) {
  std::string text = escapeForMake(output) + ":";
  // Each input goes on its own continuation line after "output:".
  for (const std::string& input : inputs) text += " \\\n  " + escapeForMake(input);
  text += "\n";
  // The depfile also goes through a temporary and a rename.
  writeOutputs({Output{depfile, std::vector<uint8_t>(text.begin(), text.end())}});
}

}  // namespace

// --help or -h wins wherever it appears. A lone "-" counts as positional because options need more
// than one character.
int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string depfile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      fputs(USAGE, stdout);
      fputs(SOURCE_LANGUAGE, stdout);
      return 0;
    }
    if (arg == "--depfile") {
      if (i + 1 >= argc) {
        fprintf(stderr, "assetbuild: --depfile needs a file name\n");
        return 1;
      }
      // Takes the next argument as the depfile name; a later --depfile replaces an earlier one.
      depfile = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      fprintf(stderr, "assetbuild: unknown option %s (see assetbuild --help)\n", arg.c_str());
      return 1;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    fputs(USAGE, stderr);
    return 1;
  }
  try {
    const SourceFile source = SourceFile::read(positional[0]);
    Builder builder(source, positional[1]);
    writeOutputs(builder.build());
    // The depfile is written only after every output is in place, so a failed build leaves no
    // depfile.
    if (!depfile.empty()) writeDepfile(depfile, positional[1], builder.inputs());
  } catch (const BuildError& e) {
    fprintf(stderr, "assetbuild: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "assetbuild: %s\n", e.what());
    return 1;
  }
  return 0;
}
