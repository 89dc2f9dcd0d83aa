// Levels: loading a packaged level (the world is reset first, then the level table is handed to the scripts
// as `loadedObjects`, from which they create the objects and joints), saving the level state of `objects` as
// plain Lua text, and removing one physics object with its joints and timer links.

#include <GameLua.h>
#include <LevelFile.h>
#include <Particles.h>
#include <SaveFile.h>
#include <box2d/b2_world.h>
#include <framework/App.h>
#include <framework/Log.h>
#include <game/CompoSprite.h>
#include <game/Sprite.h>
#include <gr/Image.h>
#include <io/AppDataRoot.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <exception>

namespace {

/// Why a level name from the scripts may not be used, or null: it must stay inside its directory, so it may
/// not be absolute (a leading slash or a drive colon) nor have a ".." component.
const char* nameProblem(const lang::String& name) {
  const char* p = name.c_str();
  if (*p == '/' || *p == '\\') return "the level name must not be absolute";
  for (const char* c = p; *c; ++c)
    if (*c == ':') return "the level name must not be absolute";
  while (*p) {
    const char* start = p;
    while (*p && *p != '/' && *p != '\\') ++p;
    if (p - start == 2 && start[0] == '.' && start[1] == '.') return "the level name must not leave its directory";
    if (*p) ++p;
  }
  return nullptr;
}

/// The Lua type of a field, read raw.
int typeOf(const lua::LuaTable& table, const char* key) {
  lua_State* lua = table.state()->interpreter();
  lua::LuaStackRestore restore(lua);
  table.pushMember(key);
  return lua_type(lua, -1);
}

/// The text of a string or number field with all its bytes (lua::LuaTable::getString stops at a NUL byte);
/// the empty string for other values.
lang::String wholeString(const lua::LuaTable& table, const char* key) {
  lua_State* lua = table.state()->interpreter();
  lua::LuaStackRestore restore(lua);
  table.pushMember(key);
  lang::String text;
  size_t length = 0;
  if (const char* bytes = lua_isstring(lua, -1) ? lua_tolstring(lua, -1, &length) : nullptr)
    text.assign(bytes, unsigned(length));
  return text;
}

/// Copies the fields of one world entry that a saved level keeps.
lua::LuaTable savedEntry(lua::LuaState* state, const lua::LuaTable& entry) {
  lua::LuaTable saved(state);
  saved.setNumber("angle", entry.getNumber("angle"));
  saved.setNumber("x", entry.getNumber("x"));
  saved.setNumber("y", entry.getNumber("y"));
  saved.setString("name", wholeString(entry, "name"));
  saved.setString("definition", wholeString(entry, "definition"));
  if (typeOf(entry, "owner") == LUA_TNUMBER) saved.setNumber("owner", entry.getNumber("owner"));
  if (typeOf(entry, "startNumber") == LUA_TNUMBER) saved.setNumber("startNumber", entry.getNumber("startNumber"));
  return saved;
}

}  // namespace

// --- Loading ---

void GameLua::loadLevel(const lang::String& name) {
  if (const char* problem = nameProblem(name)) scriptFault("loadLevel", problem);
  refuseWhileStepping("loadLevel");
  woodRollingClip = rockRollingClip = lightRollingClip = -1;
  projectiles.clear();
  timeAccumulator = 0.f;
  // Contacts are ignored while the level loads, and only then: the flag goes down on every way out.
  levelLoading = true;
  struct LoadingEnds {
    bool& flag;
    ~LoadingEnds() { flag = false; }
  } loadingEnds{levelLoading};

  framework::Log::printf("Loading blocks...\n");
  const lang::String scripts = getString("scriptPath");
  loadLuaFile(scripts + "/blocks.lua", "blockTable");
  loadLuaFile(scripts + "/particles.lua", "particleTable");
  worldObjects = objects.getTable("world");
  deadBlocks = getTable("deadBlocks");
  blockTable = getTable("blockTable");
  setMaxTranslation(2.f);

  framework::Log::printf("Removing physics objects...\n");
  // Box2D destroys each body's joints with it; the joint records go below without touching Box2D again.
  for (auto it = renderObjects.begin(); it != renderObjects.end(); ++it) {
    world->DestroyBody(it.value()->body);
    delete it.value();
  }
  joints.clear();
  timerLinks.clear();
  renderObjects.clear();
  particles->clearAll();
  particles->setSoftLimit(40, 0.5f);
  particles->setHardLimit(125);
  for (int slot = 0; slot < TRAJECTORY_SLOTS; ++slot) {
    trajectoryPoints[slot].resize(0);
    trajectoryPuffs[slot].resize(0);
  }

  framework::Log::printf("Loading level from file...\n");
  lang::String path = name;
  try {
    path = app->path(name + ".lua");
    lua::LuaTable level = LevelFile::read(state(), path, assetKey);
    setTable("loadedObjects", level);
    return;
  } catch (const lang::Throwable& e) {
    framework::Log::printf("Unable to load level.\n");
    framework::Log::printf("ERROR: Level %s: %s\n", path.c_str(), e.getMessage().format().c_str());
  } catch (const std::exception& e) {
    framework::Log::printf("Unable to load level.\n");
    framework::Log::printf("ERROR: Level %s: %s\n", path.c_str(), e.what());
  }
}

// --- Saving ---

void GameLua::saveLevel(const lang::String& name) {
  if (const char* problem = nameProblem(name)) scriptFault("saveLevel", problem);
  framework::Log::printf(" --- saving level [%s]\n", name.c_str());

  // The Lua-text writer passes the key _G over (it stands for the globals table): an object or joint of
  // that name would be left out of the saved level without a word.
  for (const char* field : {"world", "joints"}) {
    if (!objects.isTable(field) || !objects.getTable(field).isTable("_G")) continue;
    const lang::String problem =
        lang::Format("objects.{0} has an entry keyed _G, which a saved level cannot keep; rename it", field).format();
    scriptFault("saveLevel", problem.c_str());
  }

  lua::LuaState* lua = state();
  lua::LuaTable level(lua);
  if (objects.isString("theme")) level.setString("theme", wholeString(objects, "theme"));
  static const char* const WHOLE_TABLES[] = {"keskCameraData", "castleCameraData", "joints",
                                             "counts",         "themeSprites",     "levelParticles"};
  for (const char* key : WHOLE_TABLES)
    if (objects.isTable(key)) level.setTable(key, objects.getTable(key));
  if (typeOf(objects, "physicsToWorld") == LUA_TNUMBER)
    level.setNumber("physicsToWorld", objects.getNumber("physicsToWorld"));
  if (typeOf(objects, "doNotWaitForMovingObjects") == LUA_TBOOLEAN)
    level.setBoolean("doNotWaitForMovingObjects", objects.getBoolean("doNotWaitForMovingObjects"));

  lua::LuaTable saved(lua);
  if (objects.isTable("world")) {
    lua::LuaTable world = objects.getTable("world");
    lua_State* L = lua->interpreter();
    lua::LuaStackRestore restore(L);
    lua::LuaState::pushTable(L, &world);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      if (lua_type(L, -1) == LUA_TTABLE) {
        // The key is read in place only once it is known to be a string: converting a number key would upset
        // the traversal.
        if (lua_type(L, -2) != LUA_TSTRING) scriptFault("saveLevel", "the keys of objects.world must be names");
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -2, &length);
        lang::String key;
        key.assign(bytes, unsigned(length));
        saved.setTable(key, savedEntry(lua, lua->toTable(-1)));
      }
      lua_pop(L, 1);
    }
  }
  level.setTable("world", saved);

  // Written into the save directory, the one place the player's game may write; the level name chooses the
  // file there and nowhere else.
  const SaveFile::Writing text = SaveFile::prepare(level, lang::Array<unsigned char>(), name,
                                                   [&] { return io::AppDataRoot::current().place(name + ".lua"); });
  SaveFile::makeFolders(text.place);
  SaveFile::replace(text.place, text.bytes.data(), text.bytes.size());
}

// --- Removing one object ---

void GameLua::removeObject(const lang::String& name) {
  if (RenderObjectData* record = renderObjects.get(name)) destroyObject(record);

  // Timer links from the object arm their other end's destroy timer; links to it just go.
  for (int i = 0; i < timerLinks.size();) {
    const lang::String link = timerLinks[i].name;
    const bool from = timerLinks[i].end1 == name;
    if (!from && timerLinks[i].end2 != name) {
      ++i;
      continue;
    }
    lua::LuaTable jointTables = objects.getTable("joints");
    const jointData record = timerLinks[i];
    if (from) {
      if (RenderObjectData* other = renderObjects.get(record.end2)) {
        other->destroyTimer = record.table.getNumber("destroyTimer");
        other->destroyTimerArmed = true;
      }
    }
    removeJointRecord(timerLinks, i, &jointTables);
  }

  // Joints that name the object went with its body; their records go here.
  for (int i = 0; i < joints.size();) {
    if (joints[i].end1 != name && joints[i].end2 != name) {
      ++i;
      continue;
    }
    lua::LuaTable jointTables = objects.getTable("joints");
    removeJointRecord(joints, i, &jointTables);
  }
}
