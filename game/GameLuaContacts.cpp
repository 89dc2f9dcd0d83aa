// Contact damage and the collision filter: the world asks the game which objects may touch, and reports each new
// touch, which lowers the blocks' strength, records broken blocks in `deadBlocks`, adds to the block score, slows
// a projectile that breaks through, and tells the scripts through `blockCollision` and `keskCollision`.
//
// Both run inside the world's step. An exception must not unwind through Box2D (the world would stay locked
// and half-stepped), so the first failure of a step is kept and thrown again once the step is over
// (stepWorld); the contacts after it in the same step are not handled.
#include <Box2DCompat.h>
#include <GameLua.h>
#include <box2d/box2d.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <cmath>

namespace {

GameLua::RenderObjectData* recordOf(b2Fixture* fixture) {
  return static_cast<GameLua::RenderObjectData*>(Box2DCompat::fixtureRecord(fixture));
}

bool isImmovable(GameLua::RenderObjectData const* record) { return record->table.getString("material") == "immovable"; }

float speedOf(b2Body* body) { return body->GetLinearVelocity().Length(); }

// The multiplier of the set's table under the material; 1 when it holds no number there.
float multiplier(lua::LuaTable const& set, char const* table, lang::String const& material) {
  lua::LuaTable multipliers = set.getTable(table);
  return multipliers.isNumber(material) ? multipliers.getNumber(material) : 1.0f;
}

}  // namespace

// --- Filter ---

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  RenderObjectData* a = recordOf(fixtureA);
  RenderObjectData* b = recordOf(fixtureB);
  if (!a || !b) return true;
  bool collide = a->collides && b->collides;
  if (contactFailure) return collide;
  try {
    if (a->ignoreImmovable && isImmovable(b)) collide = false;
    if (b->ignoreImmovable && isImmovable(a)) collide = false;
  } catch (...) {
    contactFailure = std::current_exception();
  }
  return collide;
}

bool GameLua::RayCollide(void*, b2Fixture*) { return false; }

// --- Contact listener ---

void GameLua::BeginContact(b2Contact* contact) {
  if (contactFailure) return;
  try {
    handleContact(contact);
  } catch (...) {
    contactFailure = std::current_exception();
  }
}

void GameLua::EndContact(b2Contact*) {}

void GameLua::PreSolve(b2Contact*, const b2Manifold*) {}

void GameLua::stepWorld() {
  world->Step(FIXED_STEP, 10, 10);
  if (contactFailure) {
    std::exception_ptr failure = contactFailure;
    contactFailure = nullptr;
    std::rethrow_exception(failure);
  }
}

void GameLua::handleContact(b2Contact* contact) {
  if (levelLoading) return;
  RenderObjectData* a = recordOf(contact->GetFixtureA());
  RenderObjectData* b = recordOf(contact->GetFixtureB());
  if (!a || !b) return;
  // Until a level load binds them there are no object tables to damage and no list of broken blocks.
  if (worldObjects.isEmpty() || deadBlocks.isEmpty()) return;
  if (!worldObjects.isTable(a->name) || !worldObjects.isTable(b->name)) return;
  if (a->projectile && b->projectile)
    projectilesCollide(a, b);
  else if (a->projectile)
    projectileHitsBlock(a, b, contact);
  else if (b->projectile)
    projectileHitsBlock(b, a, contact);
  else
    blocksCollide(a, b);
}

void GameLua::projectilesCollide(RenderObjectData* a, RenderObjectData* b) {
  b2Body* faster =
      a->body->GetLinearVelocity().LengthSquared() > b->body->GetLinearVelocity().LengthSquared() ? a->body : b->body;
  float value = speedOf(faster) * faster->GetMass() / 10.0f;
  reportKeskCollision(a->name, b->name, value, 0.0f);
}

bool GameLua::isDeadBlock(RenderObjectData const* record, lua::LuaTable const& table) {
  // Listed in `deadBlocks` with its own table: broken in this step or an earlier one and not removed yet.
  lua::LuaStackRestore restore(state());
  lua_State* lua = state()->interpreter();
  lua::LuaState::pushTable(lua, &deadBlocks);
  lua::LuaState::pushString(lua, record->name);
  lua_rawget(lua, -2);
  lua::LuaState::pushTable(lua, &table);
  return lua_rawequal(lua, -1, -2) != 0;
}

void GameLua::projectileHitsBlock(RenderObjectData* projectile, RenderObjectData* block, b2Contact* contact) {
  lua::LuaTable blockObject = worldObjects.getTable(block->name);
  lua::LuaTable projectileObject = worldObjects.getTable(projectile->name);
  lang::String material = blockObject.getString("material");
  lua::LuaTable blocks = blockTable.isEmpty() ? getTable("blockTable") : blockTable;
  lua::LuaTable set = blocks.getTable("damageFactors").getTable(projectileObject.getString("damageFactors"));
  float damageMultiplier = multiplier(set, "damageMultiplier", material);
  float velocityMultiplier = multiplier(set, "velocityMultiplier", material);
  bool legacy = projectileObject.isBoolean("useLegacyCollisionPath");

  b2Body* body = projectile->body;
  b2Vec2 velocity = body->GetLinearVelocity();
  float mass = body->GetMass();
  float damage = damageMultiplier * (velocity.Length() * mass / 10.0f);

  float dealt = 0.0f;
  if (blockObject.isNumber("strength") && !isDeadBlock(block, blockObject)) {
    float defence = blockObject.isNumber("defence") ? blockObject.getNumber("defence") : 0.0f;
    float d = damage - defence;
    if (d <= 0.0f) {
      dealt = d;
    } else {
      float strength = blockObject.getNumber("strength");
      float left = strength - d;
      blockObject.setNumber("strength", left);
      if (left > 0.0f) {
        dealt = d;
      } else {
        deadBlocks.setTable(block->name, blockObject);
        dealt = strength;
        // The projectile breaks through, keeping a share of its velocity. A share that the numbers leave
        // undefined (no damage, no mass) keeps the whole velocity; Box2D only ever gets finite numbers.
        float factor = legacy ? std::fmin(1.0f, (d - strength) / mass / damage * 10.0f * 1.75f)
                              : std::fmin(1.0f, (damage - strength) / damage * velocityMultiplier);
        if (!std::isfinite(factor)) factor = 1.0f;
        b2Vec2 slowed = factor * velocity;
        if (slowed.IsValid()) {
          if (legacy) {
            if (body->GetType() != b2_staticBody) Box2DCompat::setLinearVelocity(body, slowed);
          } else {
            projectile->pendingVelocity = math::float2(slowed.x, slowed.y);
            projectile->velocityPending = true;
          }
        }
        contact->SetEnabled(false);
      }
    }
  }
  reportKeskCollision(projectile->name, block->name, damage, std::floor(dealt));
}

void GameLua::blocksCollide(RenderObjectData* a, RenderObjectData* b) {
  b2Vec2 momentum =
      a->body->GetMass() * a->body->GetLinearVelocity() - b->body->GetMass() * b->body->GetLinearVelocity();
  float impulse = momentum.Length() * 0.1f;
  lua::LuaTable blocksScore = getTable("scoreTable").getTable("blocks");
  float score = blocksScore.isNumber("score") ? blocksScore.getNumber("score") : 0.0f;
  float total = 0.0f;
  bool damaged = true;
  for (RenderObjectData* block : {a, b}) {
    lua::LuaTable object = worldObjects.getTable(block->name);
    if (!object.isNumber("strength") || isDeadBlock(block, object)) {
      damaged = true;
      continue;
    }
    float defence = object.isNumber("defence") ? object.getNumber("defence") : 0.0f;
    if (impulse < defence) {
      // Absorbed. Only the first block's absorption counts against `damaged`; the second keeps its value.
      if (block == a) damaged = false;
      continue;
    }
    float strength = object.getNumber("strength");
    float left = strength - (impulse - defence);
    object.setNumber("strength", left);
    if (left > 0.0f) {
      total += impulse - defence;
    } else {
      deadBlocks.setTable(block->name, object);
      total += strength;
    }
    damaged = true;
  }
  reportBlockCollision(a->name, b->name, impulse, damaged);
  if (total > 0.0f) blocksScore.setNumber("score", score + std::floor(total) * 10.0f);
}

void GameLua::reportKeskCollision(const lang::String& projectile, const lang::String& other, float value, float dealt) {
  lua::LuaStackRestore restore(state());
  pushMember("keskCollision");
  state()->pushString(projectile);
  state()->pushString(other);
  state()->pushNumber(value);
  state()->pushNumber(dealt);
  state()->call(4, 0);
}

void GameLua::reportBlockCollision(const lang::String& first, const lang::String& second, float impulse, bool damaged) {
  lua::LuaStackRestore restore(state());
  pushMember("blockCollision");
  state()->pushString(first);
  state()->pushString(second);
  state()->pushNumber(impulse);
  state()->pushBoolean(damaged);
  state()->call(4, 0);
}
