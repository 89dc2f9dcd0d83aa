// UI boxes (nine-part frames of sprites around a stretched centre or a coloured fill) and compo objects drawn
// from script tables, both in screen pixels.

#include <GameLua.h>
#include <game/Anchor.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <lang/Debug.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <cmath>

namespace {

/// The sprite a box field names: its text when it is a string or a number, else empty (no part).
lang::String fieldOf(const lua::LuaTable& description, const char* field) {
  return description.isString(field) ? description.getString(field) : lang::String();
}

/// A colour component of the fill: 0 to 1, 1 when missing or not a number.
float componentOf(const lua::LuaTable& colour, const char* field) {
  return colour.isNumber(field) ? colour.getNumber(field) : 1.f;
}

}  // namespace

int GameLua::drawBox(lua::LuaState* s) {
  const int arguments = s->top();
  lua::LuaTable description = s->toTable(1);
  const float x = s->toNumber(2);
  const float y = s->toNumber(3);
  const float width = s->toNumber(4);
  const float height = s->toNumber(5);
  const lang::String hanchor = s->toString(6);
  const lang::String vanchor = s->toString(7);
  const bool filled = arguments > 7 && s->isTable(8);

  const float ox = hanchor == "HCENTER" ? -0.5f * width : hanchor == "RIGHT" ? -width : 0.f;
  const float oy = vanchor == "VCENTER" ? -0.5f * height : vanchor == "BOTTOM" ? -height : 0.f;

  const lang::String top = fieldOf(description, "topMiddle");
  const lang::String bottom = fieldOf(description, "bottomMiddle");
  const lang::String left = fieldOf(description, "left");
  const lang::String right = fieldOf(description, "right");
  const float topH = top.isEmpty() ? 0.f : float(resources->getSpriteHeight(top));
  const float bottomH = bottom.isEmpty() ? 0.f : float(resources->getSpriteHeight(bottom));
  const float leftW = left.isEmpty() ? 0.f : float(resources->getSpriteWidth(left));
  const float rightW = right.isEmpty() ? 0.f : float(resources->getSpriteWidth(right));

  // The inner rectangle; the frame sits around it.
  const float L = x + ox, T = y + oy, R = x + width + ox, B = y + height + oy;
  if (std::floor(y - topH + oy) > float(context->height()) || std::floor(B + bottomH) < 0) return 0;

  const game::Anchor topLeftAnchor;
  auto stretched = [&](const lang::String& name, float px, float py, float w, float h) {
    if (!name.isEmpty())
      resources->drawSprite(name, std::floor(px), std::floor(py), std::floor(w), std::floor(h), topLeftAnchor);
  };
  auto corner = [&](const char* field, float px, float py, game::Anchor anchor) {
    const lang::String name = fieldOf(description, field);
    if (!name.isEmpty()) resources->drawSprite(name, std::floor(px), std::floor(py), anchor);
  };
  stretched(top, L, y - topH + oy, width, topH);
  stretched(bottom, L, B, width, bottomH);
  stretched(left, x - leftW + ox, T, leftW, height);
  stretched(right, R, T, rightW, height);
  corner("topLeft", L, T, game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT));
  corner("topRight", R, T, game::Anchor(game::Anchor::BOTTOM, game::Anchor::LEFT));
  corner("bottomLeft", L, B, game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT));
  corner("bottomRight", R, B, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));

  if (filled) {
    lua::LuaTable colour = s->toTable(8);
    // drawRect fills up to, not including, its far corner: the far corner is the frame's inner edge, so the
    // fill covers the inner rectangle to its last column and row, up to the right and bottom edges.
    drawRect(componentOf(colour, "red"), componentOf(colour, "green"), componentOf(colour, "blue"),
             componentOf(colour, "alpha"), std::floor(L), std::floor(T), std::floor(R), std::floor(B), false);
  } else {
    stretched(fieldOf(description, "center"), L, T, width, height);
  }
  return 0;
}

int GameLua::drawCompoObjectLua(lua::LuaState* s) {
  lua::LuaStackRestore restore(s);
  const float x = s->toNumber(1);
  const float y = s->toNumber(2);
  const float angle = s->toNumber(3);
  const float scale = s->toNumber(4);
  lua::LuaTable parts = s->toTable(5);

  RenderObjectData record;
  record.compoScale = scale;
  lua::LuaState::pushTable(s->interpreter(), &parts);
  const int table = s->top();
  s->pushNil();
  while (s->next(table)) {
    if (s->isTable(-1)) {
      lua::LuaTable part = s->toTable(-1);
      RenderObjectChildData child;
      child.x = part.getNumber("x");
      child.y = part.getNumber("y");
      child.angle = part.getNumber("angle");
      child.scale = part.getNumber("scale");
      const lang::String name = part.getString("sprite");
      if (game::CompoSpriteSet* set = resources->findCompoSpriteSet(name)) {
        child.compoSprite = set->getCompoSprite(name);
      } else if (!name.isEmpty()) {
        game::SpriteSheet* sheet = resources->findSpriteSheet(name);
        if (sheet)
          child.sprite = sheet->getSprite(name);
        else
          lang::Debug::printf("Sprite not found: %s\n", name.c_str());
      }
      record.parts.add(child);
    }
    s->pop(1);
  }
  drawCompoObjectScreen(x, y, angle, scale, &record);
  return 0;
}
