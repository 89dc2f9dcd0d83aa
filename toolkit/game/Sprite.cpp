/*
 * Cuts one rectangle out of a sheet's image and draws it anchored by its pivot. The constructor
 * takes the sheet's weak link and a counted reference to the image. When that image has a texture,
 * it also precomputes the four corner texture coordinates. The stretched draw places the sprite by
 * its own size, then uses those coordinates, or falls back to passing the pixel rectangle to the
 * image.
 */
#include <game/SheetLink.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>

namespace game {

Sprite::Sprite(SpriteSheet* sheet, int x, int y, int width, int height, int pivotX, int pivotY)
    : m_sheet(sheet ? sheet->getLink() : nullptr),
      m_image(sheet ? sheet->getImage() : nullptr),
      m_x(short(x)),
      m_y(short(y)),
      m_width(short(width)),
      m_height(short(height)),
      m_pivotX(short(pivotX)),
      m_pivotY(short(pivotY)),
      m_hasTextureCoordinates(false) {
  gr::Texture* texture = m_image ? m_image->getTexture() : nullptr;
  // Without a texture no coordinates are set, and draw takes the pixel-rectangle path instead.
  if (!texture) return;
  const float tw = float(texture->width());
  const float th = float(texture->height());
  // Each edge is a pixel position divided by the texture size: x 32 and width 16 in a 128-wide
  // texture give u 0.25 to 0.375.
  const float uLeft = float(m_x) / tw;
  const float uRight = float(m_x + m_width) / tw;
  const float vTop = float(m_y) / th;
  const float vBottom = float(m_y + m_height) / th;
  m_uv[0] = math::float2(uLeft, vTop);
  m_uv[1] = math::float2(uRight, vTop);
  m_uv[2] = math::float2(uLeft, vBottom);
  m_uv[3] = math::float2(uRight, vBottom);
  m_hasTextureCoordinates = true;
}

Sprite::~Sprite() {}

SpriteSheet* Sprite::getSheet() const { return m_sheet ? m_sheet->sheet() : nullptr; }

void Sprite::draw(gr::Context* context, float x, float y, Anchor anchor) const {
  // Passing its own width and height makes the stretched draw a plain draw.
  draw(context, x, y, float(m_width), float(m_height), anchor);
}

void Sprite::draw(gr::Context* context, float x, float y, float w, float h, Anchor anchor) const {
  if (!m_image) return;
  // Placed by the sprite's own size and pivot, whatever size it is stretched to.
  const gr::Rect placed = anchor.offsetRect(gr::Rect(m_width, m_height), m_pivotX, m_pivotY);
  // Only the placement offset is added here; the drawn size stays w x h.
  x += float(placed.left());
  y += float(placed.top());
  if (m_hasTextureCoordinates)
    m_image->draw(context, x, y, w, h, m_uv);
  else
    m_image->draw(context, x, y, m_x, m_y, m_width, m_height, w, h);
}

}  // namespace game
