// World drawing: the physics objects in their passes (static, masked, moving, trajectories, compo and late
// objects, top), compo objects in screen pixels, and the particle lists.
//
// Everything is drawn through the context's one 2D render state, which each step sets as far as it needs and
// leaves as the last sprite left it. The world is drawn at 20 pixels per world unit under the camera: a world
// point (x, y) lands on the screen at ((20 x - topLeft.x) worldScale, (20 y - topLeft.y) worldScale).

#include <GameLua.h>
#include <MaskedImage.h>
#include <Particles.h>
#include <box2d/b2_body.h>
#include <game/Anchor.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>

#include <cmath>
#include <cstring>

namespace {

using Record = GameLua::RenderObjectData;

/// Pixels per world unit.
constexpr float PIXELS_PER_UNIT = 20.f;

const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

/// Whether an object of the z order draws with the world (truncated to 4 or less) rather than in the top pass.
bool withWorld(float zOrder) { return std::trunc(zOrder) <= 4.f; }

/// Sets the render state's rotation and angle to a.
void turn(gr::RenderState2D& s, float a) {
  const float c = std::cos(a), sn = std::sin(a);
  s.rotation[0] = c;
  s.rotation[1] = sn;
  s.rotation[2] = -sn;
  s.rotation[3] = c;
  s.rotationAngle = a;
}

/// Sets the render state's rotation and angle to the object's drawn angle; a body that has not turned since
/// it was last drawn (most bodies of a level at rest) keeps its cosine and sine.
void turn(gr::RenderState2D& s, Record* o) {
  if (std::memcmp(&o->turnedAngle, &o->drawAngle, sizeof(float)) != 0) {
    o->turnedAngle = o->drawAngle;
    o->turnedCos = std::cos(o->drawAngle);
    o->turnedSin = std::sin(o->drawAngle);
  }
  s.rotation[0] = o->turnedCos;
  s.rotation[1] = o->turnedSin;
  s.rotation[2] = -o->turnedSin;
  s.rotation[3] = o->turnedCos;
  s.rotationAngle = o->drawAngle;
}

void pivotOf(gr::RenderState2D& s, const game::Sprite* sprite) {
  s.pivot[0] = float(sprite->getPivotX());
  s.pivot[1] = float(sprite->getPivotY());
}

void pivotOf(gr::RenderState2D& s, const GameLua::RenderObjectChildData& part) {
  if (part.sprite) {
    pivotOf(s, part.sprite);
  } else {
    s.pivot[0] = float(part.compoSprite->getPivotX());
    s.pivot[1] = float(part.compoSprite->getPivotY());
  }
}

/// Draws a composite sprite's entries at (x, y) plus each entry's offset, each turned with the part about the
/// composite's pivot.
void drawEntries(gr::Context* context, const game::CompoSprite& compo, float x, float y) {
  gr::RenderState2D& s = context->getRenderState2D();
  for (int i = 0; i < compo.getSpriteCount(); ++i) {
    const game::CompoSprite::Entry& entry = compo.getSpriteEntry(i);
    if (!entry.sprite) continue;
    s.pivot[0] = float(entry.sprite->getPivotX()) - entry.x;
    s.pivot[1] = float(entry.sprite->getPivotY()) - entry.y;
    entry.sprite->draw(context, x + entry.x, y + entry.y, PIVOT);
  }
}

/// Whether the part has something to draw at a visible size. A part scaled to 0 is invisible, and its
/// translation would divide by 0.
bool drawable(const GameLua::RenderObjectChildData& part, float q) {
  return (part.sprite || part.compoSprite) && q != 0.f;
}

}  // namespace

void GameLua::drawGame() {
  gr::RenderState2D& s = context->getRenderState2D();
  s.translation[0] = -topLeft.x;
  s.translation[1] = -topLeft.y;
  s.scale[0] = s.scale[1] = worldScale;

  // One walk sorts the objects into the passes, in registry order within each.
  staticPass.clear();
  movingPass.clear();
  compoPass.clear();
  topPass.clear();
  for (auto it = renderObjects.begin(); it != renderObjects.end(); ++it) {
    Record* o = it.value();
    if (!withWorld(o->zOrder)) {
      if (o->sprite) topPass.add(o);
      continue;
    }
    if (o->parts.size() != 0 || (o->sprite && (o->projectile || o->lateDraw))) compoPass.add(o);
    if (!o->sprite) continue;
    if (o->body->GetMass() == 0.f)
      staticPass.add(o);
    else if (!o->projectile && !o->lateDraw)
      movingPass.add(o);
  }

  // Static objects; the masked ones go to the batch, which is drawn right after the pass.
  for (Record* o : staticPass) {
    turn(s, o);
    pivotOf(s, o->sprite);
    if (o->maskImage)
      maskedImage->add(PIXELS_PER_UNIT * o->drawX, PIXELS_PER_UNIT * o->drawY, o->maskImage, o->sprite);
    else if (!o->projectile)
      o->sprite->draw(context, PIXELS_PER_UNIT * o->drawX, PIXELS_PER_UNIT * o->drawY, PIVOT);
  }
  maskedImage->render();

  // Moving bodies; projectiles and late-drawn objects come in the compo pass.
  for (Record* o : movingPass) {
    turn(s, o);
    pivotOf(s, o->sprite);
    o->sprite->draw(context, PIXELS_PER_UNIT * o->drawX, PIXELS_PER_UNIT * o->drawY, PIVOT);
  }

  // Trajectories, in world pixels under the same camera: each slot's dots with its group's first three names
  // in turn, then its puffs with the fourth.
  s.rotation[0] = 1.f;
  s.rotation[1] = 0.f;
  s.rotation[2] = -0.0f;
  s.rotation[3] = 1.f;
  s.rotationAngle = 0.f;
  for (int slot = 0; slot < TRAJECTORY_SLOTS; ++slot) {
    const lang::Array<lang::String>& names = trajectorySprites[slot / 3];
    // A group whose names were never set has never been current, so its slots are empty.
    if (names.size() < 4) continue;
    const lang::Array<math::float2>& dots = trajectoryPoints[slot];
    for (int k = 0; k < dots.size(); ++k) resources->drawSprite(names[k % 3], dots[k].x, dots[k].y, PIVOT);
    for (const math::float2& puff : trajectoryPuffs[slot]) resources->drawSprite(names[3], puff.x, puff.y, PIVOT);
  }

  for (Record* o : compoPass) drawCompoObject(o->drawX, o->drawY, o->drawAngle, o->compoScale, o);

  // Above the world. An object that ignores the immovable blocks is shown at twice its size on the same spot.
  for (Record* o : topPass) {
    turn(s, o);
    pivotOf(s, o->sprite);
    if (!o->ignoreImmovable) {
      s.translation[0] = -topLeft.x;
      s.translation[1] = -topLeft.y;
      s.scale[0] = s.scale[1] = worldScale;
      o->sprite->draw(context, PIXELS_PER_UNIT * o->drawX, PIXELS_PER_UNIT * o->drawY, PIVOT);
    } else {
      s.translation[0] = -0.5f * topLeft.x;
      s.translation[1] = -0.5f * topLeft.y;
      s.scale[0] = s.scale[1] = 2.f * worldScale;
      o->sprite->draw(context, 0.5f * PIXELS_PER_UNIT * o->drawX, 0.5f * PIXELS_PER_UNIT * o->drawY, PIVOT);
      s.translation[0] = -topLeft.x;
      s.translation[1] = -topLeft.y;
      s.scale[0] = s.scale[1] = worldScale;
    }
  }

  particles->draw(context, false);
}

void GameLua::drawCompoObject(float x, float y, float angle, float scale, RenderObjectData* record) {
  gr::RenderState2D& s = context->getRenderState2D();
  if (record->parts.size() == 0) {
    if (!record->sprite || !(record->projectile || record->lateDraw) || !withWorld(record->zOrder)) return;
    if (!record->customScale) {
      s.translation[0] = -topLeft.x;
      s.translation[1] = -topLeft.y;
      turn(s, angle);
      s.scale[0] = s.scale[1] = worldScale;
      pivotOf(s, record->sprite);
      record->sprite->draw(context, PIXELS_PER_UNIT * x, PIXELS_PER_UNIT * y, PIVOT);
      return;
    }
    // Drawn at its own scale without the camera's translation, which is put back afterwards with the scale
    // the object leaves for what comes next.
    if (record->customScaleX == 0.f || record->customScaleY == 0.f) return;
    const float tx = s.translation[0], ty = s.translation[1];
    s.translation[0] = s.translation[1] = 0.f;
    s.scale[0] = record->customScaleX * worldScale;
    s.scale[1] = record->customScaleY * worldScale;
    turn(s, record->drawAngle);
    pivotOf(s, record->sprite);
    record->sprite->draw(context, (tx + PIXELS_PER_UNIT * record->drawX) / record->customScaleX,
                         (ty + PIXELS_PER_UNIT * record->drawY) / record->customScaleY, PIVOT);
    s.scale[0] = record->afterScaleX;
    s.scale[1] = record->afterScaleY;
    s.translation[0] = tx;
    s.translation[1] = ty;
    return;
  }

  const float c = std::cos(angle), sn = std::sin(angle);
  for (const RenderObjectChildData& part : record->parts) {
    const float ox = scale * (part.x / PIXELS_PER_UNIT), oy = scale * (part.y / PIXELS_PER_UNIT);
    const float q = scale * part.scale;
    if (!drawable(part, q)) continue;
    const float X = x + ox * c - oy * sn;
    const float Y = y + oy * c + ox * sn;
    turn(s, angle + part.angle);
    pivotOf(s, part);
    s.scale[0] = s.scale[1] = q * worldScale;
    s.translation[0] = -topLeft.x / q;
    s.translation[1] = -topLeft.y / q;
    if (part.sprite)
      part.sprite->draw(context, PIXELS_PER_UNIT * X / q, PIXELS_PER_UNIT * Y / q, PIVOT);
    else
      drawEntries(context, *part.compoSprite, PIXELS_PER_UNIT * X / q, PIXELS_PER_UNIT * Y / q);
  }
}

void GameLua::drawCompoObjectScreen(float x, float y, float angle, float scale, RenderObjectData* record) {
  gr::RenderState2D& s = context->getRenderState2D();
  const float c = std::cos(angle), sn = std::sin(angle);
  if (record) {
    for (const RenderObjectChildData& part : record->parts) {
      const float ox = scale * part.x, oy = scale * part.y;
      const float q = scale * part.scale;
      if (!drawable(part, q)) continue;
      pivotOf(s, part);
      turn(s, angle + part.angle);
      s.scale[0] = s.scale[1] = q;
      const float X = x + ox * c - oy * sn;
      const float Y = y + oy * c + ox * sn;
      s.translation[0] = X / q;
      s.translation[1] = Y / q;
      if (part.sprite)
        part.sprite->draw(context, 0.f, 0.f, PIVOT);
      else
        drawEntries(context, *part.compoSprite, 0.f, 0.f);
    }
  }
  const float saturation = s.saturation;
  s = gr::RenderState2D();
  s.saturation = saturation;
}

// --- Particle lists ---

void GameLua::drawParticles() { particles->draw(context, false); }

void GameLua::drawLevelParticles(float layer) {
  // Truncated toward zero; a selector beyond the integers selects nothing.
  if (!(layer > -2147483648.f && layer < 2147483648.f)) return;
  particles->drawLevelParticles(context, int(layer));
}

void GameLua::drawMenuParticlesInAdvance() {
  menuParticlesDrawn = true;
  particles->draw(context, true);
}

void GameLua::clearParticles() { particles->clearAll(); }
