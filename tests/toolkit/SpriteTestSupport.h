// A sprite provider over one sheet, and a quarter-turn of the 2D render state, for the toolkit's tests.
#pragma once

#include <game/Sprite.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <gr/RenderState2D.h>

#include <cmath>

namespace toolkittest {

/// Answers the sprites of one sheet and counts the questions.
class SheetProvider : public game::SpriteProvider {
 public:
  explicit SheetProvider(game::SpriteSheet* sheet) : m_sheet(sheet) {}
  game::Sprite* getSprite(const lang::String& name) override {
    ++asked;
    return m_sheet->getSprite(name);
  }
  int asked = 0;

 private:
  game::SpriteSheet* m_sheet;
};

/// Turns the render state by the angle (radians; positive turns clockwise on the screen).
inline void setRotation(gr::RenderState2D& state, float angle) {
  state.rotationAngle = angle;
  state.rotation[0] = std::cos(angle);
  state.rotation[1] = std::sin(angle);
  state.rotation[2] = -std::sin(angle);
  state.rotation[3] = std::cos(angle);
}

}  // namespace toolkittest
