// UI text: the text items the scripts describe as tables, drawn as one string under a scale, rotation and
// alpha, or as wrapped lines that draw themselves when they can be seen; the visibility test of a string; and
// the word wrap that prepares the lines (clipText).

#include <GameLua.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <cmath>
#include <vector>

namespace {

const char* const DEFAULT_FONT = "FONT_BASIC";

/// The anchor of an item or line: TOP, LEFT, then its two keywords (an empty one changes nothing).
game::Anchor anchorOf(const lua::LuaTable& table) {
  game::Anchor anchor;
  anchor.fromString(table.getString("hanchor").c_str());
  anchor.fromString(table.getString("vanchor").c_str());
  return anchor;
}

/// Sets the render state's alpha factor for a scope and back to 1 at its end, also when drawing throws.
class AlphaScope {
 public:
  AlphaScope(GameLua& game, float alpha) : m_game(game) { m_game.setAlpha(alpha); }
  ~AlphaScope() { m_game.setAlpha(1.f); }
  AlphaScope(const AlphaScope&) = delete;
  AlphaScope& operator=(const AlphaScope&) = delete;

 private:
  GameLua& m_game;
};

// The word wrap works on UTF-16 code units, as the fonts measure them.
const short LINE_FEED = 10;
const short SPACE = 32;
const short HYPHEN = 45;
const short ZERO_WIDTH_SPACE = short(0x200B);

bool isHighSurrogate(short unit) { return (unsigned short)unit >= 0xD800 && (unsigned short)unit <= 0xDBFF; }

class Wrapper {
 public:
  Wrapper(const game::Resources& resources, const lang::String& text, float maxWidth)
      : m_resources(resources), m_text(text), m_maxWidth(maxWidth), m_units(size_t(text.length()) + 1) {
    m_n = text.getUTF16(m_units.data(), int(m_units.size()));
  }

  int size() const { return m_n; }

  /// Where the word at i ends: before the first line feed, space or zero-width space, after the first hyphen,
  /// or at the end of the text.
  int wordEnd(int i) const {
    for (; i < m_n; ++i) {
      const short c = m_units[size_t(i)];
      if (c == LINE_FEED || c == SPACE || c == ZERO_WIDTH_SPACE) return i;
      if (c == HYPHEN) return i + 1;
    }
    return m_n;
  }

  float width(int start, int count) const { return float(m_resources.getStringWidth(m_text, start, count)); }
  bool fits(int start, int end) const { return width(start, end - start) < m_maxWidth; }
  short at(int i) const { return m_units[size_t(i)]; }

  /// The next line from pos: [pos, *lineEnd), and where the line after it starts (*next). Always ends past pos
  /// or consumes something, so the wrap makes progress whatever the width.
  void nextLine(int pos, int* lineEnd, int* next) const {
    int end = wordEnd(pos);
    bool extended = false;
    int rememberedEnd = pos;
    int wordStart = pos;
    for (;;) {
      if (fits(pos, end)) {
        if (end == m_n || at(end) == LINE_FEED) {
          *lineEnd = end;
          *next = end;
          return;
        }
        int skip = end;
        while (skip < m_n && (at(skip) == SPACE || at(skip) == ZERO_WIDTH_SPACE)) ++skip;
        if (skip == m_n) {
          *lineEnd = end;
          *next = m_n;
          return;
        }
        // Try to take the next word onto the line, with the spaces before it.
        extended = true;
        rememberedEnd = end;
        wordStart = skip;
        end = wordEnd(skip);
        continue;
      }
      if (extended) {
        *lineEnd = rememberedEnd;
        *next = wordStart;
        return;
      }
      // Not even an empty run fits (a width of 0 or less): a line feed ends an empty line, a space is dropped.
      if (end == pos) {
        *lineEnd = pos;
        *next = at(pos) == LINE_FEED ? pos : pos + 1;
        return;
      }
      // One word wider than the line: split it where it stops fitting, keeping at least one character on
      // the line (even when not one fits) and a surrogate pair whole.
      int k = 1;
      while (pos + k < end && fits(pos, pos + k)) ++k;
      int cut = pos + k - 1;
      if (cut <= pos) cut = pos + 1;
      if (isHighSurrogate(at(cut - 1)) && cut < m_n) {
        if (cut - 1 > pos)
          --cut;
        else
          ++cut;
      }
      *lineEnd = cut;
      *next = cut;
      return;
    }
  }

  lang::String line(int start, int end) const {
    std::vector<short> units(m_units.begin() + start, m_units.begin() + end);
    units.push_back(0);
    return lang::String::fromUTF16(units.data());
  }

 private:
  const game::Resources& m_resources;
  const lang::String& m_text;
  float m_maxWidth;
  std::vector<short> m_units;
  int m_n;
};

}  // namespace

int GameLua::drawUIText(lua::LuaState* s) {
  const int arguments = s->top();
  lua::LuaTable item = s->toTable(1);
  const float x = s->toNumber(2);
  const float y = s->toNumber(3);
  float a = 1, b = 1, angle = 0, itemScale = 1;
  if (arguments >= 5) {
    a = s->toNumber(4);
    b = s->toNumber(5);
  }
  if (arguments >= 6) angle = s->toNumber(6);
  if (arguments >= 7) itemScale = s->toNumber(7);

  if (!item.getBoolean("visible")) return 0;
  float sx = item.getNumber("scaleX");
  float sy = item.getNumber("scaleY");
  resources->useFont(item.isString("font") ? item.getString("font") : lang::String(DEFAULT_FONT));
  sx *= itemScale * a;
  sy *= itemScale * b;
  const float itemX = item.getNumber("x");
  const float itemY = item.getNumber("y");

  if (item.isBoolean("clipped") && item.getBoolean("clipped")) {
    lua::LuaTable lines = item.getTable("lines");
    for (int i = 1; !lines.isNil(i); ++i) {
      lua::LuaTable line = lines.getTable(i);
      const game::Anchor anchor = anchorOf(line);
      const lang::String text = resources->getString(line.getString("group"), line.getString("text"));
      if (!isStringOnScreen(text, x + (itemX + line.getNumber("x")) * itemScale,
                            y + (itemY + line.getNumber("y")) * itemScale, sx, sy, anchor))
        continue;
      lua::LuaStackRestore restore(s);
      line.pushMember("draw");
      lua::LuaState::pushTable(s->interpreter(), &line);
      s->pushNumber(x + itemX * itemScale);
      s->pushNumber(y + itemY * itemScale);
      s->pushNumber(sx);
      s->pushNumber(sy);
      s->pushNumber(angle);
      s->call(6, 0);
    }
    return 0;
  }

  resources->getFontLeading();
  // The position is divided by the scale: an item drawn at scale 0 would not show anyway.
  if (sx == 0 || sy == 0) return 0;
  float X = (x + itemX * itemScale) / sx;
  float Y = (y + itemY * itemScale) / sy;
  float px = 0, py = 0;
  if (item.isNumber("rotationPivotX") && item.isNumber("rotationPivotY")) {
    px = item.getNumber("rotationPivotX");
    py = item.getNumber("rotationPivotY");
  }
  if (item.getBoolean("floorCoordinates")) {
    X = std::floor(X);
    Y = std::floor(Y);
  }
  const bool fades = item.isNumber("alpha") && item.getNumber("alpha") < 1;
  const float alpha = fades ? item.getNumber("alpha") : 1.f;

  gr::RenderState2D& state = context->getRenderState2D();
  const float c = std::cos(angle), sn = std::sin(angle);
  state.rotationAngle = angle;
  state.rotation[0] = c;
  state.rotation[1] = sn;
  state.rotation[2] = -sn;
  state.rotation[3] = c;
  state.scale[0] = sx;
  state.scale[1] = sy;
  state.pivot[0] = px;
  state.pivot[1] = py;
  const game::Anchor anchor = anchorOf(item);
  if (fades) {
    AlphaScope fade(*this, alpha);
    resources->drawString(item.getString("group"), item.getString("text"), X, Y, anchor);
  } else {
    resources->drawString(item.getString("group"), item.getString("text"), X, Y, anchor);
  }
  return 0;
}

bool GameLua::isStringOnScreen(const lang::String& text, float x, float y, float scaleX, float scaleY,
                               game::Anchor anchor) const {
  const float ascent = float(resources->getFontMaxAscending()) * scaleY;
  const float descent = float(resources->getFontMaxDescending()) * scaleY;
  float top = y;
  float bottom = y + ascent + descent;
  if (anchor.vertical == game::Anchor::BOTTOM) {
    top -= ascent + descent;
    bottom -= ascent + descent;
  } else if (anchor.vertical == game::Anchor::VCENTER) {
    top -= ascent;
    bottom -= ascent;
  }
  if (top >= float(context->height()) || bottom < 0) return false;
  const float width = float(resources->getStringWidth(text, 0, 2147483647));
  if (x >= float(context->width())) return false;
  return x + width * scaleX >= 0;
}

void GameLua::clipText(const lang::String& group, const lang::String& textId, float maxWidth) {
  const lang::String text = resources->getString(group, textId);
  Wrapper wrap(*resources, text, maxWidth);
  lua::LuaTable lines(state());
  int count = 0;
  int widest = 0;
  for (int pos = 0; pos < wrap.size();) {
    int lineEnd = pos, next = pos;
    wrap.nextLine(pos, &lineEnd, &next);
    const int width = resources->getStringWidth(text, pos, lineEnd - pos);
    if (width > widest) widest = width;
    lines.setString(++count, wrap.line(pos, lineEnd));
    if (next < wrap.size() && wrap.at(next) == LINE_FEED) ++next;
    pos = next;
  }
  clippedText.setNumber("widestLine", float(widest));
  clippedText.setTable("lines", lines);
}
