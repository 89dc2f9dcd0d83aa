/*
 * Loads a bitmap font from an asset file and draws or measures UTF-16 text with its glyph sprites.
 * The constructor hands each FONT chunk, or the legacy body, to readFont, which fills the glyph
 * table and the ascent and descent bounds. The String overloads convert to UTF-16 and clamp the
 * range in withRange, then call the array overloads, which share cutAtZero for negative starts.
 * drawString measures with getStringWidth first when anchored at HCENTER or RIGHT.
 */
#include <game/AssetFile.h>
#include <game/BitmapFont.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <lang/ByteTempBuffer.h>

#include <cstdio>

namespace game {

BitmapFont::BitmapFont(gr::Context* context, const lang::String& path)
    : m_tracking(0), m_maxAscending(0), m_maxDescending(0), m_leading(0) {
  AssetFile file(path);
  // Only version 1 is accepted, and the lambda ignores the version: the legacy body, read from
  // offset 0, has the same fields.
  file.readChunks(AssetFile::TAG_FONT, 1, 1, true, [&](int) { readFont(context, file); });
}

BitmapFont::~BitmapFont() {}

void BitmapFont::readFont(gr::Context* context, AssetFile& file) {
  io::DataInputStream& in = file.in();
  const lang::String imageName = in.readUTF();
  lang::Ptr<gr::Image> image = context->createImage(file.resolve(imageName));
  // Glyphs of an earlier chunk that this one does not redefine hold their sprites, and through them the earlier
  // image, so replacing the sheet leaves nothing pointing into a released one.
  m_sheet = new SpriteSheet(image);
  m_leading = in.readShort();
  m_tracking = in.readShort();
  // A count of 0 or less never enters the loop, so the chunk adds no glyphs.
  const int count = in.readShort();
  for (int i = 0; i < count; ++i) {
    // The code is read signed and cast back, so codes from 0x8000 up keep their unsigned value as
    // the table key.
    const unsigned short code = (unsigned short)in.readShort();
    const int x = in.readShort();
    const int y = in.readShort();
    const int width = in.readShort();
    const int height = in.readShort();
    const int baseline = in.readShort();
    // Both bounds start at 0 and only grow: height 12 with baseline 9 raises the ascent to at
    // least 9 and the descent to at least 3.
    if (baseline > m_maxAscending) m_maxAscending = baseline;
    if (height - baseline > m_maxDescending) m_maxDescending = height - baseline;
    char name[8];
    // The largest code, 65535, takes five digits plus the terminator, which fits the 8-byte name.
    snprintf(name, sizeof(name), "%u", unsigned(code));
    m_glyphs[code] = m_sheet->createSprite(name, x, y, width, height, 0, baseline);
  }
}

bool BitmapFont::isCharacterSupported(short code) const { return m_glyphs.containsKey((unsigned short)code); }

template <class F>
void BitmapFont::withRange(const lang::String& text, int start, int count, F use) const {
  if (text.isEmpty()) return;
  // At most one code unit per byte, plus the terminating 0.
  const int capacity = text.length() + 1;
  lang::ByteTempBuffer buffer(capacity * int(sizeof(short)));
  short* units = reinterpret_cast<short*>(buffer.data());
  const int n = text.getUTF16(units, capacity);
  // Kept in 64 bits because the single-range drawString passes count 0x7fffffff; start 2 on a
  // 5-unit text clamps to units 2 to 4.
  const long long end = (long long)start + count;
  const int begin = start < 0 ? 0 : (start > n ? n : start);
  const int last = end > n ? n : (end < begin ? begin : int(end));
  if (last > begin) use(reinterpret_cast<const unsigned short*>(units), begin, last - begin);
}

void BitmapFont::drawString(gr::Context* context, const lang::String& text, float x, float y, Anchor anchor) const {
  drawString(context, text, 0, 0x7fffffff, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const lang::String& text, int start, int count, float x, float y,
                            Anchor anchor) const {
  withRange(text, start, count,
            [&](const unsigned short* units, int begin, int n) { drawString(context, units, begin, n, x, y, anchor); });
}

int BitmapFont::getStringWidth(const lang::String& text, int start, int count) const {
  int width = 0;
  withRange(text, start, count,
            [&](const unsigned short* units, int begin, int n) { width = getStringWidth(units, begin, n); });
  return width;
}

namespace {

// A negative start cuts the range at the first code unit.
bool cutAtZero(int& start, int& count) {
  if (start < 0) {
    // In 64 bits, so a large negative start cannot overflow; start -3 with count 5 leaves count 2
    // from unit 0.
    const long long left = (long long)count + start;
    count = left < 0 ? 0 : int(left);
    start = 0;
  }
  return count > 0;
}

}  // namespace

void BitmapFont::drawString(gr::Context* context, const unsigned short* text, int start, int count, float x, float y,
                            Anchor anchor) const {
  if (!cutAtZero(start, count)) return;
  switch (anchor.vertical) {
    case Anchor::TOP:
      y += float(m_maxAscending);
      break;
    case Anchor::VCENTER:
      // Lowers the baseline so the ascent-plus-descent band is centred on y: ascent 10 and descent
      // 4 give y + 3, spanning y - 7 to y + 7.
      y += float(m_maxAscending - ((m_maxAscending + m_maxDescending) >> 1));
      break;
    case Anchor::BOTTOM:
      y -= float(m_maxDescending);
      break;
    default:
      break;
  }
  switch (anchor.horizontal) {
    case Anchor::HCENTER:
      x -= float(getStringWidth(text, start, count) >> 1);
      break;
    case Anchor::RIGHT:
      x -= float(getStringWidth(text, start, count));
      break;
    default:
      break;
  }
  const Anchor atBaseline(Anchor::VPIVOT, Anchor::HPIVOT);
  // The loop compares the distance from start with count instead of forming start + count, which
  // could overflow int.
  for (int i = start; i - start < count; ++i) {
    const Sprite* glyph = m_glyphs.get(text[i]);
    if (!glyph) continue;
    glyph->draw(context, x, y, atBaseline);
    x += float(glyph->getWidth() + m_tracking);
  }
}

int BitmapFont::getStringWidth(const unsigned short* text, int start, int count) const {
  if (!cutAtZero(start, count)) return 0;
  // Tracking counts between each two code units, so three units of widths 5, 6 and 7 with tracking
  // 1 measure 20; the sum is kept in 64 bits and clamped to ±0x7fffffff.
  long long width = (long long)(count - 1) * m_tracking;
  for (int i = start; i - start < count; ++i) {
    const Sprite* glyph = m_glyphs.get(text[i]);
    if (glyph) width += glyph->getWidth();
  }
  return width > 0x7fffffff ? 0x7fffffff : (width < -0x7fffffff ? -0x7fffffff : int(width));
}

lang::String BitmapFont::filter(const lang::String& text) const {
  if (text.isEmpty()) return text;
  const int capacity = text.length() + 1;
  lang::ByteTempBuffer buffer(capacity * int(sizeof(short)));
  short* units = reinterpret_cast<short*>(buffer.data());
  const int n = text.getUTF16(units, capacity);
  int kept = 0;
  // Compacts the kept units in place; kept never passes i, so no unit is overwritten before it is
  // read.
  for (int i = 0; i < n; ++i)
    if (m_glyphs.containsKey((unsigned short)units[i])) units[kept++] = units[i];
  units[kept] = 0;
  return lang::String::fromUTF16(units);
}

}  // namespace game
