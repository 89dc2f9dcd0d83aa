/*
 * Keeps an ordered list of sprite parts around a shared pivot, recomputes the box around them
 * after each change, and draws them anchored against that box. addSprite and removeSprite both end
 * in calculateBounds, while the CompoSpriteSet loader appends with appendPart and computes the
 * bounds once. draw turns the anchor into an offset of the pivot and draws each part at its own
 * pivot, rotating part positions when the render state is rotated.
 */
#include <game/CompoSprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>

#include <climits>

namespace game {

CompoSprite::CompoSprite() : m_width(0), m_height(0), m_pivotX(0), m_pivotY(0) {}

CompoSprite::~CompoSprite() {}

void CompoSprite::addSprite(int index, const lang::String& spriteName, float x, float y, Sprite* sprite) {
  const int count = m_parts.size();
  if (index < 0) index = 0;
  if (index > count) index = count;
  // Appends first, then moves the new entry back into place: inserting D at 1 into [A, B, C] gives
  // [A, B, C, D], shifts C and B right and stores D at 1, giving [A, D, B, C].
  appendPart(spriteName, x, y, sprite);
  if (index < count) {
    Entry entry = m_parts[count];
    for (int i = count; i > index; --i) m_parts[i] = m_parts[i - 1];
    m_parts[index] = entry;
  }
  calculateBounds();
}

void CompoSprite::appendPart(const lang::String& spriteName, float x, float y, Sprite* sprite) {
  Entry entry;
  entry.spriteName = spriteName;
  entry.sprite = sprite;
  entry.x = x;
  entry.y = y;
  m_parts.add(entry);
}

void CompoSprite::removeSprite(int index) {
  if (index < 0 || index >= m_parts.size()) return;
  m_parts.remove(index);
  calculateBounds();
}

void CompoSprite::calculateBounds() {
  long long minLeft = LLONG_MAX, minTop = LLONG_MAX, maxRight = LLONG_MIN, maxBottom = LLONG_MIN;
  for (const Entry& part : m_parts) {
    if (!part.sprite) continue;
    // Float to int truncates toward zero; positions come from int16 fields, so they always fit.
    const long long left = (long long)(int)part.x - part.sprite->getPivotX();
    const long long top = (long long)(int)part.y - part.sprite->getPivotY();
    const long long right = left + part.sprite->getWidth();
    const long long bottom = top + part.sprite->getHeight();
    if (left < minLeft) minLeft = left;
    if (top < minTop) minTop = top;
    if (right > maxRight) maxRight = right;
    if (bottom > maxBottom) maxBottom = bottom;
  }
  // Still LLONG_MAX only when no part had a sprite, which includes an empty composite.
  if (minLeft == LLONG_MAX) {
    m_width = m_height = m_pivotX = m_pivotY = 0;
    return;
  }
  // A part at (10, 5) whose sprite has pivot (4, 8) and size 20x16 spans 6 to 26 by -3 to 13,
  // giving width 20, height 16 and pivot (-6, 3).
  m_width = int(maxRight - minLeft);
  m_height = int(maxBottom - minTop);
  m_pivotX = int(-minLeft);
  m_pivotY = int(-minTop);
}

void CompoSprite::draw(gr::Context* context, float x, float y, Anchor anchor) const {
  int dy = 0;
  switch (anchor.vertical) {
    case Anchor::TOP:
      dy = m_pivotY;
      break;
    case Anchor::VCENTER:
      dy = m_pivotY - (m_height >> 1);
      break;
    case Anchor::BOTTOM:
      dy = m_pivotY - m_height;
      break;
    default:
      break;
  }
  int dx = 0;
  switch (anchor.horizontal) {
    case Anchor::LEFT:
      dx = m_pivotX;
      break;
    case Anchor::HCENTER:
      // Width 20 and pivot x 5 give dx -5, so the box spans x - 10 to x + 10.
      dx = m_pivotX - (m_width >> 1);
      break;
    case Anchor::RIGHT:
      dx = m_pivotX - m_width;
      break;
    default:
      break;
  }
  x += float(dx);
  y += float(dy);

  const Anchor atPivot(Anchor::VPIVOT, Anchor::HPIVOT);
  gr::RenderState2D& state = context->getRenderState2D();
  if (state.rotationAngle == 0.f) {
    for (const Entry& part : m_parts)
      if (part.sprite) part.sprite->draw(context, x + part.x, y + part.y, atPivot);
    return;
  }
  // The parts turn about their own pivots; the caller's pivot comes back however the drawing ends.
  struct PivotRestore {
    gr::RenderState2D& state;
    float saved[2];
    ~PivotRestore() {
      state.pivot[0] = saved[0];
      state.pivot[1] = saved[1];
    }
  } restore{state, {state.pivot[0], state.pivot[1]}};
  // The cosine and sine from the state rotate each part's offset about the composite's pivot
  // before the part is drawn there.
  const float c = state.rotation[0];
  const float s = state.rotation[1];
  for (const Entry& part : m_parts) {
    if (!part.sprite) continue;
    state.pivot[0] = float(part.sprite->getPivotX());
    state.pivot[1] = float(part.sprite->getPivotY());
    part.sprite->draw(context, x + part.x * c - part.y * s, y + part.x * s + part.y * c, atPivot);
  }
}

}  // namespace game
