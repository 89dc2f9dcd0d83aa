/*
 * Holds one image and the named sprites cut from it. The file constructor passes each "SPRT" chunk
 * to readSheet, which sets the image and then adds that chunk's sprites through createSprite. Each
 * sprite captures the sheet's link and its current image when it is made, so sprites made before a
 * later chunk replaced the image keep drawing from the earlier one. The destructor clears the link
 * so surviving sprites answer null for their sheet.
 */
#include <game/AssetFile.h>
#include <game/SheetLink.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>

namespace game {

// The link exists before the body runs because each sprite made while reading takes it.
SpriteSheet::SpriteSheet(gr::Context* context, const lang::String& path) : m_link(new SheetLink(this)) {
  AssetFile file(path);
  file.readChunks(AssetFile::TAG_SPRT, 1, 1, true, [&](int) { readSheet(context, file); });
}

SpriteSheet::SpriteSheet(gr::Image* image) : m_image(image), m_link(new SheetLink(this)) {}

// The link is cleared rather than freed, because sprites still holding it must read null from it.
SpriteSheet::~SpriteSheet() { m_link->clear(); }

void SpriteSheet::readSheet(gr::Context* context, AssetFile& file) {
  io::DataInputStream& in = file.in();
  const lang::String imageName = in.readUTF();
  // The image is set before the records so that this chunk's sprites capture this image.
  m_image = context->createImage(file.resolve(imageName));
  // The count is read as signed, so a count of 0 or less runs the loop zero times.
  const int count = in.readShort();
  for (int i = 0; i < count; ++i) {
    const lang::String name = in.readUTF();
    const int x = in.readShort();
    const int y = in.readShort();
    const int width = in.readShort();
    const int height = in.readShort();
    const int pivotX = in.readShort();
    const int pivotY = in.readShort();
    createSprite(name, x, y, width, height, pivotX, pivotY);
  }
}

Sprite* SpriteSheet::createSprite(const lang::String& name, int x, int y, int width, int height, int pivotX,
                                  int pivotY) {
  // The counted pointer keeps the new sprite alive until the table holds its own reference.
  lang::Ptr<Sprite> sprite = new Sprite(this, x, y, width, height, pivotX, pivotY);
  // Assigning releases only the table's reference to an earlier sprite of this name; holders
  // elsewhere keep theirs.
  m_sprites[name] = sprite;
  return sprite;
}

Sprite* SpriteSheet::getSprite(const lang::String& name) const { return m_sprites.get(name); }

void SpriteSheet::removeSprite(const lang::String& name) { m_sprites.remove(name); }

void SpriteSheet::drawSprite(gr::Context* context, const Sprite* sprite, float x, float y, float w, float h,
                             Anchor anchor) const {
  sprite->draw(context, x, y, w, h, anchor);
}

bool SpriteSheet::drawSprite(gr::Context* context, const lang::String& name, float x, float y, float w, float h,
                             Anchor anchor) const {
  const Sprite* sprite = getSprite(name);
  if (!sprite) return false;
  sprite->draw(context, x, y, w, h, anchor);
  return true;
}

bool SpriteSheet::drawSprite(gr::Context* context, const lang::String& name, float x, float y, Anchor anchor) const {
  const Sprite* sprite = getSprite(name);
  if (!sprite) return false;
  sprite->draw(context, x, y, anchor);
  return true;
}

// A sheet without an image reports 0 for both width and height.
int SpriteSheet::getWidth() const { return m_image ? m_image->width() : 0; }

int SpriteSheet::getHeight() const { return m_image ? m_image->height() : 0; }

}  // namespace game
