/*
 * Stores printed text and placed images, then draws them in screen pixels. put decodes UTF-8 into
 * character records with pixel positions while moving the cursor, and printf formats into a fixed
 * stack buffer before calling put. Every image overload ends in stretchImage, which keeps a texel
 * rectangle and a drawn size. render builds the pixel-to-clip matrix. For the text it fills one
 * dynamic primitive per font page in use, six vertices per character, and draws it. Each image is
 * then drawn as its own quad. QuadWriter writes vertices through the strided pointers of a locked
 * primitive.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/Console.h>
#include <lang/Character.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/UTFConverter.h>
#include <lang/throwError.h>
#include <math/float4x4.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hgr {

namespace {

/// Screen depth and the opaque white of every vertex.
constexpr float DEPTH = 0.0001f;
// All bits set fill the four bytes of the V4_8 diffuse colour.
constexpr unsigned WHITE = 0xffffffffu;

/// The vertex format of text and images.
gr::VertexFormat vertexFormat() {
  gr::VertexFormat format;
  format.addTransformedPosition(gr::VertexFormat::V4_32);
  format.addDiffuse(gr::VertexFormat::V4_8);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  return format;
}

/// Write access to the three vertex arrays of a locked primitive.
class QuadWriter {
 public:
  explicit QuadWriter(gr::Primitive* primitive) {
    primitive->getVertexDataPtr(gr::VertexFormat::DT_POSITIONT, &m_position, &m_positionPitch);
    primitive->getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &m_diffuse, &m_diffusePitch);
    primitive->getVertexDataPtr(gr::VertexFormat::DT_TEX0, &m_tex, &m_texPitch);
  }

  /// Writes the two triangles of the quad (x0, y0)-(x1, y1) with texture coordinates (u0, v0)-(u1, v1) at
  /// vertex first: top-left, top-right, bottom-right, top-left, bottom-right, bottom-left.
  void quad(int first, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    // The two triangles share the diagonal from top-left to bottom-right.
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (int k = 0; k < 6; ++k) {
      const int v = first + k;
      const float position[4] = {corners[k][0], corners[k][1], DEPTH, 1.f};
      const float tex[2] = {corners[k][2], corners[k][3]};
      // The pitches are byte strides between vertices, and memcpy keeps each write independent of
      // the alignment of the locked data.
      std::memcpy(m_position + v * m_positionPitch, position, sizeof position);
      std::memcpy(m_tex + v * m_texPitch, tex, sizeof tex);
      std::memcpy(m_diffuse + v * m_diffusePitch, &WHITE, sizeof WHITE);
    }
  }

 private:
  unsigned char* m_position = nullptr;
  unsigned char* m_diffuse = nullptr;
  unsigned char* m_tex = nullptr;
  int m_positionPitch = 0;
  int m_diffusePitch = 0;
  int m_texPitch = 0;
};

}  // namespace

Console::Console(gr::Context* context, gr::Texture* font, int cellWidth, int cellHeight, int spacing,
                 const lang::String& effectName)
    : m_shader(context->createShader(effectPath(context, effectName), 0)),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_spacing(spacing),
      m_cursorX(0.f),
      m_cursorY(0.f) {
  setClassId(CONSOLE_CLASS);
  clear();
  // The font passed to the constructor always becomes page 0.
  addPage(font, 0);
}

Console::Console(const Console& other)
    : Visual(other),
      m_shader(other.m_shader),
      m_cellWidth(other.m_cellWidth),
      m_cellHeight(other.m_cellHeight),
      m_spacing(other.m_spacing),
      m_cursorX(other.m_cursorX),
      m_cursorY(other.m_cursorY),
      m_chars(other.m_chars),
      m_pages(other.m_pages),
      m_images(other.m_images) {
  setClassId(CONSOLE_CLASS);
}

Console::~Console() {}

Node* Console::clone() const { return new Console(*this); }

void Console::put(float x, float y, const char* text) {
  m_cursorX = x;
  m_cursorY = y;
  const lang::UTFConverter utf8(lang::UTFConverter::UTF8);
  const char* end = text + std::strlen(text);
  const char* p = text;
  while (p < end) {
    TextChar c;
    c.x = m_cursorX;
    c.y = m_cursorY;
    int used = 0;
    int code = 0;
    // On a failed decode c.code stays 0 and the cursor does not move.
    if (utf8.decode(p, end, &used, &code)) {
      c.code = code;
      if (code == '\n') {
        c.code = 0;
        m_cursorX = x;
        // A line feed returns to the x given to put, not to 0.
        m_cursorY += float(m_cellHeight);
      } else {
        if (lang::Character::isWhitespace(code)) c.code = 0;
        // With cellWidth 8 and spacing 1, put(10, 20, "ab\nc") places a at x 10, b at 19, and c at
        // (10, 20 + cellHeight).
        m_cursorX += float(m_spacing + m_cellWidth);
      }
    }
    // An undecodable byte is a blank that does not move the cursor.
    if (used < 1) used = 1;
    m_chars.add(c);
    p += used;
  }
}

void Console::printf(const char* format, ...) {
  char buffer[PRINTF_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a long result to fit the buffer; a negative result (a formatting error) prints
  // nothing.
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = 0;
  va_end(args);
  // The text continues from where the previous print left the cursor.
  put(m_cursorX, m_cursorY, buffer);
}

void Console::printf(int x, int y, const char* format, ...) {
  char buffer[PRINTF_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = 0;
  va_end(args);
  put(float(x), float(y), buffer);
}

void Console::clear() {
  m_chars.clear();
  m_images.clear();
  m_cursorX = 0.f;
  m_cursorY = 0.f;
}

void Console::addPage(gr::Texture* texture, int index) {
  if (index < 0) lang::throwError(lang::Exception(lang::Format("Console font page {0} is not a page", index)));
  // Growing fills the new entries with null. With one page, index 3 makes four pages, of which 1
  // and 2 are null.
  if (m_pages.size() < index + 1) m_pages.resize(index + 1);
  m_pages[index] = texture;
}

void Console::stretchImage(int x, int y, int w, int h, const gr::Rect& source, gr::Texture* texture) {
  if (!texture) lang::throwError(lang::Exception(lang::Format("Console image at ({0}, {1}) has no texture", x, y)));
  Image image;
  image.x = float(x);
  image.y = float(y);
  image.texture = texture;
  image.srcLeft = float(source.left());
  image.srcTop = float(source.top());
  image.srcRight = float(source.right());
  image.srcBottom = float(source.bottom());
  image.width = float(w);
  image.height = float(h);
  m_images.add(image);
}

void Console::stretchImage(int x, int y, int w, int h, gr::Texture* texture) {
  if (!texture) lang::throwError(lang::Exception(lang::Format("Console image at ({0}, {1}) has no texture", x, y)));
  // The texture's size must be read after the null check above, which is why this overload checks
  // again.
  stretchImage(x, y, w, h, gr::Rect(0, 0, texture->width(), texture->height()), texture);
}

void Console::drawImage(int x, int y, const gr::Rect& source, gr::Texture* texture) {
  stretchImage(x, y, source.width(), source.height(), source, texture);
}

void Console::drawImage(int x, int y, gr::Texture* texture) {
  // The check has to come before texture->width() below, not only in stretchImage.
  if (!texture) lang::throwError(lang::Exception(lang::Format("Console image at ({0}, {1}) has no texture", x, y)));
  stretchImage(x, y, texture->width(), texture->height(), texture);
}

int Console::drawablePage(const TextChar& c) const {
  if (c.code <= 0) return -1;
  // Code 0x141 is page 1; the cell is row 4, column 1 of that page.
  const int page = c.code >> 8;
  // A code in an absent or null page gives -1, so that character is never drawn.
  return page < m_pages.size() && m_pages[page] ? page : -1;
}

void Console::render(gr::Context* context, Camera*, int priority) {
  if (m_shader->priority() == priority) render(context);
}

void Console::render(gr::Context* context) {
  // Pixels of the viewport to clip space: x' = 2x / w - 1, y' = 1 - 2y / h.
  const gr::Rect& viewport = context->viewport();
  // A zero-sized viewport is treated as 1 pixel to avoid dividing by zero.
  const float w = float(viewport.width() > 0 ? viewport.width() : 1);
  const float h = float(viewport.height() > 0 ? viewport.height() : 1);
  m_shader->setMatrix(gr::Shader::PROJTM, math::float4x4(2.f / w, 0.f, 0.f, -1.f, 0.f, -2.f / h, 0.f, 1.f, 0.f, 0.f,
                                                         1.f, 0.f, 0.f, 0.f, 0.f, 1.f));
  const gr::VertexFormat format = vertexFormat();

  if (m_chars.size() > 0) {
    // The pages the text draws from, in the order of first use.
    m_pageOrder.clear();
    m_pageListed.clear();
    // One flag per page, all false, so each page is listed once in order of first use.
    m_pageListed.resize(m_pages.size(), false);
    for (const TextChar& c : m_chars) {
      const int page = drawablePage(c);
      if (page >= 0 && !m_pageListed[page]) {
        m_pageListed[page] = true;
        m_pageOrder.add(page);
      }
    }

    const lang::Ptr<gr::Primitive> primitive =
        context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, 6 * m_chars.size(), 0);
    for (int page : m_pageOrder) {
      gr::Texture* texture = m_pages[page];
      int written = 0;
      {
        // The lock ends with this block, so the primitive is unlocked before it is drawn.
        gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
        QuadWriter writer(primitive);
        const float tw = float(texture->width());
        const float th = float(texture->height());
        for (const TextChar& c : m_chars) {
          if (drawablePage(c) != page) continue;
          // Column and row pick the cell's top-left texel. With code 0x141, cells of 8 x 16 and a
          // 128 x 256 page, u = 8/128 = 0.0625 and v = 64/256 = 0.25.
          const float uL = float((c.code & 15) * m_cellWidth) / tw;
          const float vT = float(((c.code >> 4) & 15) * m_cellHeight) / th;
          // The half-pixel offset lines the quad up with the texel grid.
          const float x = c.x + .5f;
          const float y = c.y + .5f;
          writer.quad(written, x, y, x + float(m_cellWidth), y + float(m_cellHeight), uL, vT,
                      uL + float(m_cellWidth) / tw, vT + float(m_cellHeight) / th);
          written += 6;
        }
        // The vertex range keeps this draw to the quads written for this page.
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(written);
      }
      // A page with no quads is not drawn.
      if (written > 0) draw(primitive, texture);
    }
  }

  if (m_images.size() > 0) {
    const lang::Ptr<gr::Primitive> primitive =
        context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, 6 * m_images.size(), 0);
    // Each image may have its own texture, so each one rewrites vertices 0 to 5 and is drawn on
    // its own.
    for (const Image& image : m_images) {
      {
        gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
        const float tw = float(image.texture->width());
        const float th = float(image.texture->height());
        // Dividing the texel rectangle by the texture size gives the 0 to 1 texture coordinates.
        QuadWriter(primitive).quad(0, image.x, image.y, image.x + image.width, image.y + image.height,
                                   image.srcLeft / tw, image.srcTop / th, image.srcRight / tw, image.srcBottom / th);
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(6);
      }
      draw(primitive, image.texture);
    }
  }
}

void Console::draw(gr::Primitive* primitive, gr::Texture* texture) {
  // A null texture draws nothing.
  if (!texture) return;
  m_shader->setTexture("BASEMAP", texture);
  primitive->setShader(m_shader);
  drawWithEffect(m_shader, primitive, [] {});
}

void Console::computeBound() { setBoundInfinity(); }

void Console::getShaders(lang::Array<gr::Shader*>& shaders) { shaders.add(m_shader); }

}  // namespace hgr
