// Physics objects: creation of boxes, circles and polygons (record, Box2D body and Lua table kept in step), and
// the script functions that query or change one object by name.
#include <Box2DCompat.h>
#include <GameLua.h>
#include <box2d/box2d.h>
#include <framework/Log.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <lang/Math.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <cmath>
#include <memory>

namespace {

// 2.4.1 turns projectile circles and polygons more slowly than the other bodies.
constexpr float PROJECTILE_ANGULAR_DAMPING = 2.0f;

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

// --- Creation ---

void GameLua::createBoxLua(const lang::String& name, const lang::String& sprite, float x, float y, float width,
                           float height, float density, float friction, float restitution, bool collides,
                           bool projectile, float zOrder) {
  // Each fault raised below names this script function, so the message says which call was
  // refused.
  static char const* const FUNCTION = "createBox";
  // All argument checks run before any body, record or table exists, so a refused call leaves the
  // world and the scripts' tables unchanged.
  checkObjectArguments(FUNCTION, x, y, density, friction, restitution, zOrder);
  if (char const* problem = Box2DCompat::boxProblem(width, height)) scriptFault(FUNCTION, problem);
  lua::LuaTable worldTable = objects.getTable("world");

  // The record stays owned here until registerObject takes it. If createBox or newObjectTable
  // raises a script fault, the unique_ptr frees the record, and newObjectTable has already
  // destroyed the body.
  std::unique_ptr<RenderObjectData> record(new RenderObjectData);
  // The fixture made inside createBody keeps a pointer to this record, so the record must outlive
  // the body or be deleted only after it.
  record->body = createBox(record.get(), name, x, y, width, height, density, friction, restitution);
  lua::LuaTable table = newObjectTable(record.get(), "box", name, sprite, x, y, density, friction, restitution, zOrder);
  table.setNumber("width", width);
  table.setNumber("height", height);
  record->collides = collides;
  record->projectile = projectile;
  // Boxes and polygons store -1 here; only circles store their real radius.
  record->radius = -1.0f;
  record->rolling = false;
  record->ignoreImmovable = false;
  // Ownership moves to registerObject. It registers the record, or destroys the body and deletes
  // the record before rethrowing, so nothing leaks either way.
  registerObject(record.release(), worldTable, table, name, sprite, x, y, zOrder);
}

void GameLua::createCircleLua(const lang::String& name, const lang::String& sprite, float x, float y, float radius,
                              float density, float friction, float restitution, bool projectile, float zOrder) {
  static char const* const FUNCTION = "createCircle";
  checkObjectArguments(FUNCTION, x, y, density, friction, restitution, zOrder);
  // Only the radius needs its own check. The position, material and z order were checked just
  // above.
  if (char const* problem = Box2DCompat::circleProblem(radius)) scriptFault(FUNCTION, problem);
  lua::LuaTable worldTable = objects.getTable("world");

  std::unique_ptr<RenderObjectData> record(new RenderObjectData);
  record->body = createCircle(record.get(), name, x, y, radius, density, friction, restitution);
  lua::LuaTable table =
      newObjectTable(record.get(), "circle", name, sprite, x, y, density, friction, restitution, zOrder);
  table.setNumber("radius", radius);
  record->radius = radius;
  record->collides = true;
  record->rolling = true;
  record->projectile = projectile;
  // Matches any z order whose whole part is 999. For example, 999.7 truncates to 999 and sets the
  // flag, while 1000 and -999.5 (which truncates to -999) leave it false.
  record->ignoreImmovable = std::trunc(zOrder) == 999.0f;
  // The damping is set on the body before registration, so it is in place for the first step.
  if (projectile) record->body->SetAngularDamping(PROJECTILE_ANGULAR_DAMPING);
  RenderObjectData* registered = registerObject(record.release(), worldTable, table, name, sprite, x, y, zOrder);
  // The pointer is added only after registerObject succeeds. destroyObject later takes it out of
  // projectiles before deleting the record.
  if (projectile) projectiles.add(registered);
}

void GameLua::createPolygonLua(const lang::String& name, const lang::String& sprite, float x, float y, float width,
                               float height, float density, float friction, float restitution, bool collides,
                               bool projectile, float zOrder) {
  static char const* const FUNCTION = "createPolygon";
  checkObjectArguments(FUNCTION, x, y, density, friction, restitution, zOrder);
  // Only the first b2_maxPolygonVertices vertices are copied, but polygonProblem receives the full
  // count. A list that is too long is therefore reported rather than silently cut short.
  b2Vec2 points[b2_maxPolygonVertices];
  int count = vertices.size();
  for (int i = 0; i < count && i < b2_maxPolygonVertices; ++i) points[i].Set(vertices[i].x, vertices[i].y);
  // The vertex list is checked before the world table is read and before any record exists.
  // createPolygon checks it again when it builds the shape.
  if (char const* problem = Box2DCompat::polygonProblem(points, count)) scriptFault(FUNCTION, problem);
  lua::LuaTable worldTable = objects.getTable("world");

  std::unique_ptr<RenderObjectData> record(new RenderObjectData);
  // width and height are passed but createPolygon ignores them; the shape comes from the vertex
  // list alone. The two values only go into the Lua table.
  record->body = createPolygon(record.get(), name, x, y, width, height, density, friction, restitution);
  lua::LuaTable table =
      newObjectTable(record.get(), "polygon", name, sprite, x, y, density, friction, restitution, zOrder);
  table.setNumber("width", width);
  table.setNumber("height", height);
  record->collides = collides;
  record->projectile = projectile;
  record->radius = -1.0f;
  record->rolling = false;
  record->ignoreImmovable = false;
  if (projectile) record->body->SetAngularDamping(PROJECTILE_ANGULAR_DAMPING);
  RenderObjectData* registered = registerObject(record.release(), worldTable, table, name, sprite, x, y, zOrder);
  // A sprite name that resolves to no sprite is only logged. The polygon stays registered with no
  // sprite.
  if (sprite.length() != 0 && !registered->sprite) framework::Log::printf("Sprite not found: %s\n", sprite.c_str());
}

void GameLua::checkObjectArguments(char const* function, float x, float y, float density, float friction,
                                   float restitution, float zOrder) {
  // Refusing while the world is locked comes first, because Box2D cannot take new bodies during a
  // step.
  refuseWhileStepping(function);
  if (char const* problem = Box2DCompat::positionProblem(x, y)) scriptFault(function, problem);
  if (!std::isfinite(zOrder)) scriptFault(function, "the z order must be a finite number");
  if (char const* problem = Box2DCompat::materialProblem(density, friction, restitution))
    scriptFault(function, problem);
}

b2Body* GameLua::createBody(char const* function, RenderObjectData* record, float x, float y, b2Shape const& shape,
                            float density, float friction, float restitution) {
  // The shape and density are checked before the body exists, so a failure here needs no cleanup.
  if (char const* problem = Box2DCompat::massProblem(shape, density)) scriptFault(function, problem);
  // A density of exactly 0 asks bodyDef for a non-dynamic body, while any other density asks for a
  // moving one.
  b2BodyDef bodyDef = Box2DCompat::bodyDef(x, y, density != 0.0f);
  b2Body* body = world->CreateBody(&bodyDef);
  b2FixtureDef fixtureDef;
  fixtureDef.shape = &shape;
  fixtureDef.density = density;
  fixtureDef.friction = friction;
  fixtureDef.restitution = restitution;
  fixtureDef.isSensor = false;
  fixtureDef.filter = b2Filter();
  // Storing the record pointer in the fixture lets code that only sees fixtures find the object's
  // record.
  Box2DCompat::setFixtureRecord(fixtureDef, record);
  body->CreateFixture(&fixtureDef);
  // ensureMass runs after the only fixture is attached, so the mass that newObjectTable reads
  // reflects the shape and density.
  Box2DCompat::ensureMass(body);
  return body;
}

b2Body* GameLua::createBox(RenderObjectData* record, const lang::String&, float x, float y, float width, float height,
                           float density, float friction, float restitution) {
  b2PolygonShape box;
  // SetAsBox takes half extents. For example, width 4 and height 2 give corners at (±2, ±1) around
  // the body origin.
  box.SetAsBox(width / 2.0f, height / 2.0f);
  return createBody("createBox", record, x, y, box, density, friction, restitution);
}

b2Body* GameLua::createCircle(RenderObjectData* record, const lang::String&, float x, float y, float radius,
                              float density, float friction, float restitution) {
  b2CircleShape circle;
  circle.m_radius = radius;
  // The circle is centred on the body origin, so the body position is the circle's centre.
  circle.m_p.SetZero();
  return createBody("createCircle", record, x, y, circle, density, friction, restitution);
}

b2Body* GameLua::createPolygon(RenderObjectData* record, const lang::String&, float x, float y, float, float,
                               float density, float friction, float restitution) {
  // A copy of the vertex list; the list itself stays for the next polygon.
  b2Vec2 points[b2_maxPolygonVertices];
  int count = vertices.size();
  // createPolygon repeats the copy and check, so it stays correct when called without
  // createPolygonLua.
  for (int i = 0; i < count && i < b2_maxPolygonVertices; ++i) points[i].Set(vertices[i].x, vertices[i].y);
  if (char const* problem = Box2DCompat::polygonProblem(points, count)) scriptFault("createPolygon", problem);
  b2PolygonShape polygon;
  Box2DCompat::setPolygon(polygon, points, count);
  return createBody("createPolygon", record, x, y, polygon, density, friction, restitution);
}

lua::LuaTable GameLua::newObjectTable(RenderObjectData* record, char const* type, const lang::String& name,
                                      const lang::String& sprite, float x, float y, float density, float friction,
                                      float restitution, float zOrder) {
  // If any table write throws, the body is destroyed here and the exception goes on. The caller's
  // unique_ptr then frees the record.
  try {
    lua::LuaTable table(state());
    table.setString("name", name);
    table.setString("sprite", sprite);
    table.setString("type", type);
    table.setNumber("x", x);
    table.setNumber("y", y);
    table.setNumber("angle", 0.0f);
    table.setNumber("density", density);
    table.setNumber("friction", friction);
    table.setNumber("restitution", restitution);
    // The mass is read from the body, so it is 0 for a body with no mass rather than a value
    // derived from density.
    table.setNumber("mass", record->body->GetMass());
    table.setNumber("xVel", 0.0f);
    table.setNumber("yVel", 0.0f);
    table.setNumber("z_order", zOrder);
    return table;
  } catch (...) {
    world->DestroyBody(record->body);
    throw;
  }
}

GameLua::RenderObjectData* GameLua::registerObject(RenderObjectData* record, lua::LuaTable& worldTable,
                                                   lua::LuaTable& table, const lang::String& name,
                                                   const lang::String& sprite, float x, float y, float zOrder) {
  // A name names one object: an earlier object of the name goes first, so that no body is left in the world
  // whose fixture points at a record that the registry and the scripts no longer reach.
  if (RenderObjectData* earlier = renderObjects.get(name)) destroyObject(earlier);
  try {
    // The scripts' world entry is set first. If a later step throws, the catch below removes the
    // body and record, but this entry is not taken back.
    worldTable.setTable(name, table);
    record->table = table;
    record->name = name;
    record->spriteName = sprite;
    // An empty sprite name leaves record->sprite untouched. A name that is not found may leave it
    // null, which createPolygonLua then logs.
    if (sprite.length() != 0) record->sprite = resources->getSprite(sprite);
    Pose pose;
    pose.x = x;
    pose.y = y;
    // Both snapshot slots start at the same pose, so the two slots agree on where the object is
    // until the first step.
    record->snapshot[0] = pose;
    record->snapshot[1] = pose;
    record->drawX = x;
    record->drawY = y;
    record->drawAngle = 0.0f;
    record->materialKind = 0;
    record->zOrder = zOrder;
    record->destroyTimer = 0.0f;
    // The registry entry is written last, so a throw above never leaves the registry pointing at a
    // deleted record.
    renderObjects[name] = record;
  } catch (...) {
    // The record has not been handed to the registry, so this catch alone frees the body and the
    // record.
    world->DestroyBody(record->body);
    delete record;
    throw;
  }
  return record;
}

// --- Lookup and removal ---

b2Body* GameLua::getBody(const lang::String& name) {
  // Unknown names give null. setVelocity, setAngularVelocity, applyForce and applyImpulse then
  // return quietly instead of faulting.
  RenderObjectData* record = renderObjects.get(name);
  return record ? record->body : nullptr;
}

lang::String GameLua::getBodyName(b2Body* body) {
  // A linear walk over every record. An empty string comes back when no record holds the body.
  for (auto it = renderObjects.begin(); it != renderObjects.end(); ++it)
    if (it.value()->body == body) return it.value()->name;
  return lang::String();
}

GameLua::RenderObjectData* GameLua::objectNamed(const lang::String& name, char const* function) {
  RenderObjectData* record = renderObjects.get(name);
  // scriptFault throws, so this function never returns null to its callers.
  if (!record) scriptFault(function, lang::Format("there is no object named \"{0}\"", name).format().c_str());
  return record;
}

void GameLua::destroyObject(RenderObjectData* record) {
  // The refusal is reported as removeObject, whichever caller got here.
  refuseWhileStepping("removeObject");
  // Walking backwards means removing entry i does not shift any entry still to be visited.
  for (int i = projectiles.size() - 1; i >= 0; --i)
    if (projectiles[i] == record) projectiles.remove(i);
  // Box2D destroys the body's joints with it: their records must not outlive them.
  for (b2JointEdge* edge = record->body->GetJointList(); edge; edge = edge->next) dropJointRecord(edge->joint);
  world->DestroyBody(record->body);
  // The registry entry goes only if it still maps to this very record, so a different record under
  // the same name is kept.
  if (renderObjects.get(record->name) == record) renderObjects.remove(record->name);
  // The record is deleted last, after the body whose fixture pointed at it is gone.
  delete record;
}

// --- Position, rotation, velocity and forces ---

void GameLua::setPosition(const lang::String& name, float x, float y) {
  refuseWhileStepping("setPosition");
  RenderObjectData* record = objectNamed(name, "setPosition");
  if (char const* problem = Box2DCompat::positionProblem(x, y)) scriptFault("setPosition", problem);
  // The scripts' table is fetched before the body moves, so a failure there happens before
  // anything is changed.
  lua::LuaTable table = objects.getTable("world").getTable(name);
  record->body->SetTransform(b2Vec2(x, y), record->body->GetAngle());
  table.setNumber("x", x);
  table.setNumber("y", y);
  // Every snapshot slot and the draw position take the new place, so the object is drawn there at
  // once rather than from its old pose.
  for (Pose& pose : record->snapshot) {
    pose.x = x;
    pose.y = y;
  }
  record->drawX = x;
  record->drawY = y;
}

void GameLua::setRotation(const lang::String& name, float angle) {
  refuseWhileStepping("setRotation");
  RenderObjectData* record = objectNamed(name, "setRotation");
  if (!std::isfinite(angle)) scriptFault("setRotation", "the angle must be a finite number");
  lua::LuaTable table = objects.getTable("world").getTable(name);
  float const fullTurn = lang::Math::PI + lang::Math::PI;
  // Reduces the angle into [0, 2π). For example, 7 becomes about 0.717, and -1 becomes fmod -1
  // plus 2π, about 5.283. The body, the Lua table and the draw angle all get the reduced value.
  float reduced = std::fmod(angle, fullTurn);
  if (reduced < 0.0f) reduced += fullTurn;
  record->body->SetTransform(record->body->GetPosition(), reduced);
  table.setNumber("angle", reduced);
  for (Pose& pose : record->snapshot) pose.angle = reduced;
  record->drawAngle = reduced;
}

void GameLua::setVelocity(const lang::String& name, float vx, float vy) {
  // Non-finite values fault. An unknown name or a static body is ignored without a fault.
  if (!finite(vx, vy)) scriptFault("setVelocity", "the velocity must be finite numbers");
  b2Body* body = getBody(name);
  if (!body || body->GetType() == b2_staticBody) return;
  Box2DCompat::setLinearVelocity(body, b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity(const lang::String& name, float w) {
  if (!std::isfinite(w)) scriptFault("setAngularVelocity", "the angular velocity must be a finite number");
  b2Body* body = getBody(name);
  if (!body || body->GetType() == b2_staticBody) return;
  Box2DCompat::setAngularVelocity(body, w);
}

void GameLua::applyForce(const lang::String& name, float fx, float fy, float px, float py) {
  // Unlike the velocity setters, a force reaches the body whatever its type.
  if (!finite(fx, fy) || !finite(px, py)) scriptFault("applyForce", "the force and point must be finite numbers");
  b2Body* body = getBody(name);
  if (!body) return;
  Box2DCompat::applyForce(body, b2Vec2(fx, fy), b2Vec2(px, py));
}

void GameLua::applyImpulse(const lang::String& name, float ix, float iy, float px, float py) {
  if (!finite(ix, iy) || !finite(px, py)) scriptFault("applyImpulse", "the impulse and point must be finite numbers");
  b2Body* body = getBody(name);
  if (!body) return;
  Box2DCompat::applyImpulse(body, b2Vec2(ix, iy), b2Vec2(px, py));
}

void GameLua::setSleeping(const lang::String& name, bool sleeping) {
  // An unknown name faults here through objectNamed. sleeping true sends the body to sleep, and
  // false wakes it.
  objectNamed(name, "setSleeping")->body->SetAwake(!sleeping);
}

// --- Queries ---

float GameLua::getAngle(const lang::String& name) { return objectNamed(name, "getAngle")->drawAngle; }

namespace {

// Reads the (name, x, y) arguments of getWorldPoint and getLocalPoint with strict type tests.
struct PointArguments {
  lang::String name;
  b2Vec2 point;
  // The object name is argument 1, and the point's x and y are arguments 2 and 3.
  explicit PointArguments(lua::LuaState* state)
      : name(state->toString(1)), point(state->toNumber(2), state->toNumber(3)) {}
};

}  // namespace

int GameLua::getWorldPoint(lua::LuaState* state) {
  PointArguments arguments(state);
  // Converts a point given relative to the body into world coordinates, using the body's current
  // position and angle. The x and y are returned as two Lua results.
  b2Vec2 world = objectNamed(arguments.name, "getWorldPoint")->body->GetWorldPoint(arguments.point);
  state->pushNumber(world.x);
  state->pushNumber(world.y);
  return 2;
}

int GameLua::getLocalPoint(lua::LuaState* state) {
  PointArguments arguments(state);
  // The inverse of getWorldPoint: converts a world point into the body's own frame.
  b2Vec2 local = objectNamed(arguments.name, "getLocalPoint")->body->GetLocalPoint(arguments.point);
  state->pushNumber(local.x);
  state->pushNumber(local.y);
  return 2;
}

// --- Drawing and material parameters ---

void GameLua::setMaterial(const lang::String& name, const lang::String& material) {
  RenderObjectData* record = objectNamed(name, "setMaterial");
  // Material names map to kinds 1 to 3. Any other name leaves the earlier kind in place, which is
  // 0 right after registration.
  if (material == "wood")
    record->materialKind = 1;
  else if (material == "rock")
    record->materialKind = 2;
  else if (material == "light")
    record->materialKind = 3;
}

void GameLua::setSprite(const lang::String& name, const lang::String& sprite) {
  RenderObjectData* record = objectNamed(name, "setSprite");
  // An empty name clears the sprite. Otherwise getSprite's result is stored as it is.
  record->sprite = sprite.length() == 0 ? nullptr : resources->getSprite(sprite);
}

void GameLua::setTexture(const lang::String& name, const lang::String& sheetName) {
  RenderObjectData* record = objectNamed(name, "setTexture");
  game::SpriteSheet* sheet = resources->getSpriteSheet(sheetName);
  // A missing sheet faults before the record is touched.
  if (!sheet) scriptFault("setTexture", lang::Format("no sprite sheet \"{0}\" is loaded", sheetName).format().c_str());
  record->maskImage = sheet->getImage();
}

void GameLua::setObjectParameter(const lang::String& name, float code, float value) {
  RenderObjectData* record = objectNamed(name, "setObjectParameter");
  // The code is truncated, so 1.9 acts as 1. Codes other than 1, 2, 5 and 6 change nothing.
  float const kind = std::trunc(code);
  if (kind == 1.0f) {
    record->lateDraw = std::trunc(value) == 1.0f;
  } else if (kind == 2.0f) {
    // Only a type change touches Box2D, so only this branch refuses while the world is stepping. A
    // value of 0 makes the body static; any other value makes it dynamic.
    refuseWhileStepping("setObjectParameter");
    Box2DCompat::setBodyType(record->body, value == 0.0f ? b2_staticBody : b2_dynamicBody);
    // The body's mass changed: springs made with its old mass would be too stiff or not springs at all.
    for (b2JointEdge* edge = record->body->GetJointList(); edge; edge = edge->next) retuneDistanceJoint(edge->joint);
  } else if (kind == 5.0f) {
    // Code 5 writes the same value to all four scale fields. For example, 2 gives customScaleX,
    // customScaleY, afterScaleX and afterScaleY each equal to 2.
    record->customScaleX = record->customScaleY = value;
    record->afterScaleX = record->afterScaleY = value;
  } else if (kind == 6.0f) {
    record->customScale = std::trunc(value) == 1.0f;
  }
}

int GameLua::setupCompoObject(lua::LuaState* state) {
  lang::String name = state->toString(1);
  state->checkType(2, lua::LuaState::TYPE_TABLE);
  float scale = state->toNumber(3);
  RenderObjectData* record = objectNamed(name, "setupCompoObject");

  lua_State* lua = state->interpreter();
  // The part count is the table's length from lua_objlen, taken before the walk.
  int length = int(lua_objlen(lua, 2));
  // Parts that no entry fills stay empty (no sprite, no compo sprite) and are not drawn.
  record->parts.clear();
  record->parts.resize(length);
  lua::LuaStackRestore restore(lua);
  // filled counts parts written so far. Non-table entries are skipped without using up a part.
  int filled = 0;
  lua_pushnil(lua);
  // Only as many entries fill parts as the table's length counts; further entries (under keys past the
  // sequence) have no part to fill.
  while (filled < length && lua_next(lua, 2) != 0) {
    if (lua_type(lua, -1) == LUA_TTABLE) {
      lua::LuaTable entry = state->toTable(-1);
      // Parts fill in the order lua_next visits the entries, which Lua does not promise to be key
      // order.
      RenderObjectChildData& part = record->parts[filled++];
      part.x = entry.getNumber("x");
      part.y = entry.getNumber("y");
      part.angle = entry.getNumber("angle");
      part.scale = entry.getNumber("scale");
      // The compo scale is set only when at least one entry is a table. Otherwise the earlier
      // value stays.
      record->compoScale = scale;
      lang::String sprite = entry.getString("sprite");
      // A compo sprite set is searched first. A plain sprite sheet is tried only when no compo
      // sprite matches and the name is not empty.
      game::CompoSpriteSet* set = resources->findCompoSpriteSet(sprite);
      part.compoSprite = set ? set->getCompoSprite(sprite) : nullptr;
      part.sprite = nullptr;
      if (!part.compoSprite && sprite.length() != 0) {
        game::SpriteSheet* sheet = resources->findSpriteSheet(sprite);
        part.sprite = sheet ? sheet->getSprite(sprite) : nullptr;
        if (!part.sprite) framework::Log::printf("Sprite not found: %s\n", sprite.c_str());
      }
    }
    // Only the value is popped. The key must stay on the stack for lua_next to continue the walk.
    lua_pop(lua, 1);
  }
  // Returns no results to Lua. The LuaStackRestore puts the stack back as it was when the function
  // returns.
  return 0;
}
