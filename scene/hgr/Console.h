#pragma once
// A visual that draws text and images in screen pixels over whatever the target already holds. Text is
// printed with a fixed-cell bitmap font: character code c is the cell in row (c >> 4) & 15, column c & 15 of
// the 16 x 16 grid of font page c >> 8, each cell cellWidth x cellHeight texels. Images are texture rectangles
// placed at a screen position, optionally stretched. Everything printed stays until clear(); every render
// draws the whole content.
//
// The class id, CONSOLE_CLASS, lies outside the range cameras collect: the owner draws a console by calling
// render(gr::Context*). The effect receives BASEMAP (the page or image texture) and PROJTM, which maps the
// pixels of the context's current viewport (origin top left) to clip space; vertices carry DT_POSITIONT
// (V4_32, pixels), DT_DIFFUSE (V4_8, opaque white) and DT_TEX0 (V2_32).

#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>

namespace gr {
class Rect;
class Texture;
}  // namespace gr

namespace hgr {

class Console : public Visual {
 public:
  /// One printed character.
  struct TextChar {
    /// Top-left corner of the character's cell on the screen, in pixels.
    float x = 0.f;
    float y = 0.f;
    /// The code point; 0 for a blank (white space, line break, undecodable byte).
    int code = 0;
  };

  /// One placed image.
  struct Image {
    /// Top-left corner on the screen, in pixels.
    float x = 0.f;
    float y = 0.f;
    /// The image's texture (never null).
    lang::Ptr<gr::Texture> texture;
    /// The source rectangle in texels.
    float srcLeft = 0.f;
    float srcTop = 0.f;
    float srcRight = 0.f;
    float srcBottom = 0.f;
    /// The size drawn on the screen, in pixels.
    float width = 0.f;
    float height = 0.f;
  };

  /// Bytes of printf's buffer: a longer result is cut to its first PRINTF_BUFFER_SIZE - 1 bytes.
  static constexpr int PRINTF_BUFFER_SIZE = 2000;

  /// A console drawn with the named effect (a bare name is taken from the context's shader directory), with
  /// font page 0 and character cells of the given size plus spacing pixels between characters. Throws what
  /// the context's createShader throws.
  Console(gr::Context* context, gr::Texture* font, int cellWidth, int cellHeight, int spacing,
          const lang::String& effectName);
  /// Copies the visual part (children cloned), the sizes, the cursor, the characters and the images; shares
  /// the effect, the pages and the image textures.
  Console(const Console& other);
  ~Console() override;

  /// A new console copied from this one.
  Node* clone() const override;

  /// Prints the UTF-8 text starting at (x, y); a line feed returns to x one cell lower. No wrapping.
  void put(float x, float y, const char* text);
  /// Prints the formatted text at the cursor, where the last print stopped.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Prints the formatted text at (x, y).
  void printf(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  /// Forgets every character and image and puts the cursor at (0, 0); the pages stay.
  void clear();
  /// Makes the texture (may be null) font page index (0 or more), growing the page list as needed.
  void addPage(gr::Texture* texture, int index);
  /// Places the source rectangle of the texture at (x, y), drawn w x h pixels. Throws lang::Exception for a
  /// null texture.
  void stretchImage(int x, int y, int w, int h, const gr::Rect& source, gr::Texture* texture);
  /// Places the whole texture at (x, y), drawn w x h pixels. Throws lang::Exception for a null texture.
  void stretchImage(int x, int y, int w, int h, gr::Texture* texture);
  /// Places the source rectangle of the texture at (x, y) at its own size. Throws lang::Exception for a null
  /// texture.
  void drawImage(int x, int y, const gr::Rect& source, gr::Texture* texture);
  /// Places the whole texture at (x, y) at its own size. Throws lang::Exception for a null texture.
  void drawImage(int x, int y, gr::Texture* texture);

  /// Draws the text, then the images.
  void render(gr::Context* context);
  /// Draws everything when the effect has the priority.
  void render(gr::Context* context, Camera* camera, int priority) override;
  /// Draws the primitive's vertex range with the texture as BASEMAP; nothing for a null texture.
  void draw(gr::Primitive* primitive, gr::Texture* texture);
  /// Makes the bound box unbounded.
  void computeBound() override;
  /// Appends the effect.
  void getShaders(lang::Array<gr::Shader*>& shaders) override;

  /// Where the next character goes, in pixels.
  float cursorX() const { return m_cursorX; }
  float cursorY() const { return m_cursorY; }
  /// Every character printed since the last clear, in print order.
  const lang::Array<TextChar>& chars() const { return m_chars; }
  /// Every image placed since the last clear, in order.
  const lang::Array<Image>& images() const { return m_images; }
  /// The font pages; entries may be null.
  const lang::Array<lang::Ptr<gr::Texture>>& pages() const { return m_pages; }
  /// The effect.
  gr::Shader* shader() const { return m_shader; }

 private:
  lang::Ptr<gr::Shader> m_shader;
  int m_cellWidth;
  int m_cellHeight;
  int m_spacing;
  float m_cursorX;
  float m_cursorY;
  lang::Array<TextChar> m_chars;
  lang::Array<lang::Ptr<gr::Texture>> m_pages;
  lang::Array<Image> m_images;
  // Scratch of render: the pages in the order the text first uses them, and which are listed.
  lang::Array<int> m_pageOrder;
  lang::Array<bool> m_pageListed;

  /// The page of a character that can be drawn, or -1.
  int drawablePage(const TextChar& c) const;
};

}  // namespace hgr
