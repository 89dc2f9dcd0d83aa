// UI text: the text items the scripts describe as tables, drawn as one string under a scale, rotation and
// alpha, or as wrapped lines that draw themselves when they can be seen; the visibility test of a string; and
// the word wrap that prepares the lines (clipText, through TextWrap).

#include <GameLua.h>
#include <TextWrap.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <cmath>
#include <vector>

namespace {

// Used when an item has no string "font".
const char* const DEFAULT_FONT = "FONT_BASIC";

/// The anchor of an item or line: TOP, LEFT, then its two keywords (an empty one changes nothing).
game::Anchor anchorOf(const lua::LuaTable& table) {
  game::Anchor anchor;
  // Both keywords are applied to the same anchor in turn, so each one sets only its own axis.
  anchor.fromString(table.getString("hanchor").c_str());
  anchor.fromString(table.getString("vanchor").c_str());
  return anchor;
}

/// Sets the render state's alpha factor for a scope and back to 1 at its end, also when drawing throws.
class AlphaScope {
 public:
  // At its end, the alpha goes back to 1, not to the value it had before the scope.
  AlphaScope(GameLua& game, float alpha) : m_game(game) { m_game.setAlpha(alpha); }
  ~AlphaScope() { m_game.setAlpha(1.f); }
  AlphaScope(const AlphaScope&) = delete;
  AlphaScope& operator=(const AlphaScope&) = delete;

 private:
  GameLua& m_game;
};

}  // namespace

// The arguments are the item table, x and y, then optionally the x and y scale factors (read only
// as a pair), the angle and the item scale. With exactly four arguments, the fourth is ignored.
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

  // A missing or false "visible" field skips all drawing.
  if (!item.getBoolean("visible")) return 0;
  float sx = item.getNumber("scaleX");
  float sy = item.getNumber("scaleY");
  resources->useFont(item.isString("font") ? item.getString("font") : lang::String(DEFAULT_FONT));
  sx *= itemScale * a;
  sy *= itemScale * b;
  const float itemX = item.getNumber("x");
  const float itemY = item.getNumber("y");

  // For a clipped item, each entry of "lines" up to the first nil is tested at its own offset.
  // Only the lines that show get their draw method called.
  if (item.isBoolean("clipped") && item.getBoolean("clipped")) {
    lua::LuaTable lines = item.getTable("lines");
    for (int i = 1; !lines.isNil(i); ++i) {
      lua::LuaTable line = lines.getTable(i);
      const game::Anchor anchor = anchorOf(line);
      line.getString("group", uiTextGroup);
      line.getString("text", uiTextId);
      // getString fills the member strings uiTextGroup and uiTextId, which are reused for every
      // line.
      const lang::String& text = resources->getString(uiTextGroup, uiTextId);
      if (!isStringOnScreen(text, x + (itemX + line.getNumber("x")) * itemScale,
                            y + (itemY + line.getNumber("y")) * itemScale, sx, sy, anchor))
        continue;
      lua::LuaStackRestore restore(s);
      // Calls line.draw(line, x, y, sx, sy, angle), passing the line as its first argument in the
      // way Lua's method syntax does.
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
  // The render state multiplies positions by its scale, so dividing here puts the text at the
  // intended screen point: x 100 with sx 2 gives X 50, which lands back at 100.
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
  // Only an alpha below 1 fades the text. Otherwise the string is drawn with whatever alpha factor
  // is already set.
  const bool fades = item.isNumber("alpha") && item.getNumber("alpha") < 1;
  const float alpha = fades ? item.getNumber("alpha") : 1.f;

  // Rotation, scale and pivot are written into the shared render state and stay there after the
  // call.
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
  item.getString("group", uiTextGroup);
  item.getString("text", uiTextId);
  // The scope ends with the branch, so alpha returns to 1 straight after the string, even if
  // drawString throws.
  if (fades) {
    AlphaScope fade(*this, alpha);
    resources->drawString(uiTextGroup, uiTextId, X, Y, anchor);
  } else {
    resources->drawString(uiTextGroup, uiTextId, X, Y, anchor);
  }
  return 0;
}

// Tests a vertical band built from the font's maximum ascent and descent, and a horizontal span
// built from the string's width, both scaled. The anchor moves only the band: with ascent 10,
// descent 4 and scaleY 2, a VCENTER anchor at y 100 spans 80 to 108.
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
  // A count of 2147483647 asks for the width of the whole string.
  const float width = float(resources->getStringWidth(text, 0, 2147483647));
  if (x >= float(context->width())) return false;
  return x + width * scaleX >= 0;
}

// Wraps a resource string to maxWidth, then stores the lines in clippedText as a 1-based table of
// strings, along with the pixel width of the widest line.
void GameLua::clipText(const lang::String& group, const lang::String& textId, float maxWidth) {
  const lang::String text = resources->getString(group, textId);
  // The buffer is one unit longer than the string's length, and getUTF16 returns the number of
  // units it wrote.
  std::vector<short> units(size_t(text.length()) + 1);
  const int n = text.getUTF16(units.data(), int(units.size()));
  const lang::Array<TextWrap::Line> wrapped = TextWrap::wrap(
      units.data(), n, maxWidth, [&](int start, int count) { return resources->getStringWidth(text, start, count); });
  lua::LuaTable lines(state());
  int widest = 0;
  for (int i = 0; i < wrapped.size(); ++i) {
    const TextWrap::Line& line = wrapped[i];
    const int width = resources->getStringWidth(text, line.start, line.end - line.start);
    if (width > widest) widest = width;
    // Each line is the slice from start up to end of the UTF-16 units, zero-terminated for
    // fromUTF16.
    std::vector<short> lineUnits(units.begin() + line.start, units.begin() + line.end);
    lineUnits.push_back(0);
    lines.setString(i + 1, lang::String::fromUTF16(lineUnits.data()));
  }
  clippedText.setNumber("widestLine", float(widest));
  clippedText.setTable("lines", lines);
}
