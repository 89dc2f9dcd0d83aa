// Files of the game object: the packaged game logic and start-up assets, the locale, the asset-profile
// handler, packaged data tables, the save files and the diagnostic listing of the game table.

#include <DynamicHandler.h>
#include <GameLua.h>
#include <PackagedFile.h>
#include <SaveFile.h>
#include <audio/AudioOutput.h>
#include <fcntl.h>
#include <framework/App.h>
#include <framework/Log.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <game/TextGroupSet.h>
#include <io/AppDataRoot.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/Locale.h>

#include <cstring>
#include <utility>

namespace {

// Whether a data-relative name has a ".." component, with either kind of slash.
bool climbsOut(const lang::String& name) {
  const char* p = name.c_str();
  while (*p) {
    const char* start = p;
    while (*p && *p != '/' && *p != '\\') ++p;
    if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
    if (*p) ++p;
  }
  return false;
}

lang::String messageOf(const lang::Throwable& e) { return e.getMessage().format(); }

/// Ends the start with the save file at path, which did not read for the system's doing (reason says what,
/// error is the system's error number, 0 when it gave none): the file is left as it is.
[[noreturn]] void failUnreadSave(const lang::String& path, int error, const lang::String& reason) {
  const lang::String cause =
      error != 0 ? lang::Format(", errno {0} ({1})", error, strerror(error)).format() : lang::String();
  lang::throwError(
      io::IOException(lang::Format("The save file {0} did not read{1}: {2}; it is left as it is, and the game stops",
                                   path, cause, reason),
                      error));
}

}  // namespace

// --- Packaged game logic and start-up assets ---

void GameLua::compile(const lang::String& path) {
  const char* step = "reading";
  try {
    lang::Ptr<io::ZipEntryInputStream> text = PackagedFile::open(path, assetKey);
    step = "running";
    runCallback("text", [&] { state()->compile(text, text->available(), path, this); });
    step = "calling updateValues";
    runCallback("updateValues", [this] { call("updateValues"); });
    scriptsCompiled = true;
  } catch (const lang::Exception& e) {
    // One message with everything a reader needs; whoever ends the start-up with it logs it once.
    lang::throwError(
        lang::Exception(lang::Format("The game logic {0} did not load ({1}): {2}", path, step, messageOf(e))));
  }
}

void GameLua::createAssets() {
  lang::String path = getString("scriptPath");
  path += "/blocks.lua";
  loadLuaFile(path, "blockTable");
  blockTable = getTable("blockTable");
  runCallback("createStartUpAssets", [this] { call("createStartUpAssets"); });
  audio::AudioOutput* output = resources->getAudioOutput();
  if (!output) {
    framework::Log::printf("WARN: createStartUpAssets made no audio output; the clip limits are not set\n");
    return;
  }
  output->setClipCountLimit(1, 4);
  output->setClipCountLimit(2, 6);
  output->setClipCountLimit(3, 3);
}

void GameLua::getCurrentLocale() {
  static const char* const TEXT_SET = "TEXTS_BASIC";
  lang::String chosen = "en_EN";
  game::TextGroupSet* texts = resources->getTextGroupSet(TEXT_SET);
  if (!texts) {
    framework::Log::printf("WARN: No text group set %s; texts keep the locale %s\n", TEXT_SET, chosen.c_str());
    resources->useLocale(chosen);
    return;
  }
  lang::Array<lang::String> preferred = lang::Ptr<pf::Locale>(new pf::Locale)->getPreferedLanguages();
  const lang::Array<lang::String>& offered = texts->getLocales();
  bool found = false;
  for (int i = 0; i < preferred.size() && !found; ++i) {
    for (int k = 0; k < offered.size(); ++k) {
      if (preferred[i] == offered[k]) {
        chosen = preferred[i];
        found = true;
        break;
      }
    }
  }
  resources->loadLocale(TEXT_SET, chosen);
  resources->useLocale(chosen);
}

void GameLua::createDynamicHandler(const lang::String& name) {
  if (dynamicHandler) lang::throwError(lang::Exception(lang::Format("Dynamic asset handler already initialized")));
  lang::String imagePath = getString("imagePath");
  dynamicHandler = new DynamicHandler(*state(), *resources, imagePath);
  setTable(name, *dynamicHandler);
}

// --- Packaged data tables ---

void GameLua::readPackagedFile(const lang::String& path, lua::LuaTable& table) {
  lang::Ptr<io::ZipEntryInputStream> text = PackagedFile::open(path, assetKey);
  table.read(text);
}

void GameLua::loadLuaFile(const lang::String& fileName, const lang::String& tableName) {
  try {
    if (tableName.isEmpty()) {
      readPackagedFile(app->path(fileName), *this);
    } else {
      lua::LuaTable table(state());
      readPackagedFile(app->path(fileName), table);
      setTable(tableName, table);
    }
  } catch (const lang::Exception& e) {
    lang::Debug::printf("Unable to load lua file %s\n", fileName.c_str());
    framework::Log::printf("ERROR: Unable to load lua file %s: %s\n", fileName.c_str(), messageOf(e).c_str());
    throw;
  }
}

int GameLua::loadLuaFileToObject(lua::LuaState* lua) {
  lang::String fileName = lua->toString(1);
  lua::LuaTable target = lua->toTable(2);
  lang::String objectName = lua->toString(3);
  try {
    if (objectName.isEmpty()) {
      readPackagedFile(app->path(fileName), target);
    } else {
      lua::LuaObject object(state());
      object.setTable("gamelua", *this);
      readPackagedFile(app->path(fileName), object);
      target.setTable(objectName, object);
    }
  } catch (const lang::Exception& e) {
    lang::Debug::printf("Unable to load lua file %s\n", fileName.c_str());
    framework::Log::printf("ERROR: Unable to load lua file %s: %s\n", fileName.c_str(), messageOf(e).c_str());
    throw;
  }
  return 0;
}

bool GameLua::checkForLuaFile(const lang::String& fileName) {
  try {
    io::FileInputStream in(app->path(fileName));
    return true;
  } catch (const lang::Exception&) {
    return false;
  }
}

// --- Save files ---

lua::LuaTable GameLua::loadPersistentFile(const lang::String& fileName) {
  SaveFile::Reading reading = SaveFile::read(state(), fileName, userKey);
  const char* const path = reading.path.c_str();
  switch (reading.kind) {
    case SaveFile::Reading::WHOLE:
      unreadableSaves.erase(fileName.c_str());
      missingSaves.erase(fileName.c_str());
      return std::move(reading.table);
    case SaveFile::Reading::MISSING:
      // Written without replacing: a lookup that wrongly found nothing must not let the new file replace a save.
      framework::Log::printf("INFO: No save file %s yet; it starts empty\n", path);
      missingSaves.insert(fileName.c_str());
      break;
    case SaveFile::Reading::DAMAGED:
      // Flagged for the scripts, and kept aside when the game writes the save anew.
      framework::Log::printf("WARN: The save file %s is damaged (%s); it reads as empty\n", path,
                             reading.reason.c_str());
      unreadableSaves.insert(fileName.c_str());
      missingSaves.erase(fileName.c_str());
      if (isTable("nuked")) getTable("nuked").setBoolean(fileName, true);
      break;
    case SaveFile::Reading::UNREAD:
      // The file may well be whole: it stays as it is, and so that nothing is written over it, the start ends.
      failUnreadSave(reading.path, reading.error, reading.reason);
    case SaveFile::Reading::REFUSED:
      // A name that would leave the save directory names no save.
      framework::Log::printf("WARN: The save file name %s is refused (%s); it reads as empty\n", fileName.c_str(),
                             reading.reason.c_str());
      break;
  }
  return lua::LuaTable(state());
}

void GameLua::saveLuaFile(const lang::String& fileName, const lang::String& tableName, bool persistent) {
  if (persistent) {
    lua::LuaTable table = getTable(tableName);
    const SaveFile::Writing save =
        SaveFile::prepare(table, userKey, fileName, [&] { return io::AppDataRoot::current().place(fileName); });
    removeSaveTemporaries(fileName, save.place);
    keepUnreadableSave(fileName, save.place);
    if (missingSaves.count(fileName.c_str()) == 0) {
      SaveFile::replace(save.place, save.bytes.data(), save.bytes.size());
      return;
    }
    SaveFile::create(save.place, save.bytes.data(), save.bytes.size());
    missingSaves.erase(fileName.c_str());
    return;
  }
  if (!isTable(tableName)) return;
  if (climbsOut(fileName))
    lang::throwError(io::IOException(lang::Format("Data file name \"{0}\" leaves the data directory", fileName)));
  const SaveFile::Writing text = SaveFile::prepare(getTable(tableName), lang::Array<unsigned char>(), fileName, [&] {
    const lang::String path = app->path(fileName);
    return io::AppDataPlace{AT_FDCWD, path, path};
  });
  SaveFile::replace(text.place, text.bytes.data(), text.bytes.size());
}

void GameLua::keepUnreadableSave(const lang::String& fileName, const io::AppDataPlace& place) {
  if (unreadableSaves.count(fileName.c_str()) == 0) return;
  const lang::String kept = SaveFile::keepAside(place);
  if (!kept.isEmpty()) {
    framework::Log::printf("WARN: The save file %s did not read; it is kept as %s and written anew\n",
                           place.path.c_str(), kept.c_str());
  }
  unreadableSaves.erase(fileName.c_str());
}

void GameLua::removeSaveTemporaries(const lang::String& fileName, const io::AppDataPlace& place) {
  // Only in the save directory of a game, which no other process writes (the shell locks it).
  if (!io::AppDataRoot::current().isLockedByGame() || !tidiedSaves.insert(fileName.c_str()).second) return;
  SaveFile::removeTemporaries(place);
}

void GameLua::printGlobals() {
  lua::LuaState* lua = state();
  lua::LuaStackRestore restore(lua);
  lua::LuaState::pushTable(lua->interpreter(), this);
  int table = lua->top();
  lua->pushNil();
  while (lua->next(table)) {
    // The key is below the value; neither is converted in place, which would upset the traversal.
    if (!lua->isFunction(-1)) {
      if (lua->type(-2) == lua::LuaState::TYPE_STRING)
        lang::Debug::printf("Name: %s\n", lua->toString(-2));
      else if (lua->type(-2) == lua::LuaState::TYPE_NUMBER)
        lang::Debug::printf("Number: %f\n", double(lua->toNumber(-2)));
    }
    lua->pop(1);
  }
}
