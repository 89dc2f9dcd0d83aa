/*
 * Keeps named groups of sprite sheets and compo sprite sets that scripts declare with addreq, and
 * loads or frees them through the asset manager as scripts make ids current or release them.
 * ReqBuilder walks the script table and feeds addRequirement, which resolves each sheet path
 * through the script selector; the id's list is sorted when its table closes. addToCurrent and
 * removeFromCurrent keep a count per path in assets, queueing a path when its count goes from 0 to
 * 1 and releasing it when it returns to 0, while current remembers what each id counted.
 * setselector must run before addreq, since every path is fixed when its requirement is added.
 */
#include <DynamicHandler.h>
#include <framework/Log.h>
#include <game/Resources.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Key in the handler's own Lua table that holds the selector function; setSelector writes it and
// getProfile reads it.
const char* const SELECTOR = "__selectprofile";

// Shared by every visit overload that meets a key or value the requirement table does not allow.
[[noreturn]] void syntaxError() { lang::throwError(lang::Exception(lang::Format("Invalid requirement table syntax"))); }

/// A script number as a count: truncated toward zero, NaN as 0, beyond the int range at its nearest end.
int truncateToInt(float value) {
  // NaN is the only value not equal to itself.
  if (!(value == value)) return 0;
  // 2147483647.f rounds up to 2147483648.f, so this bound catches every float at or beyond the int
  // range before the conversion below, which is undefined for such values.
  if (value >= 2147483647.f) return INT_MAX;
  if (value <= -2147483648.f) return INT_MIN;
  return int(value);
}

}  // namespace

// --- Ordering and the requirement tables ---

bool DynamicHandler::Comparator::operator()(const Sheet& a, const Sheet& b) const {
  // Kind decides first, so within an id every sprite sheet (1) comes before every compo set (2): a
  // compo at "a" still sorts after a sheet at "z".
  if (a.type != b.type) return a.type < b.type;
  return a.path.compare(b.path) < 0;
}

// Only an indexed string is a valid leaf; every other key and value shape ends the traversal with
// an exception.
void DynamicHandler::ReqBuilder::visit(char const*, char const*) { syntaxError(); }
void DynamicHandler::ReqBuilder::visit(char const*, double) { syntaxError(); }
void DynamicHandler::ReqBuilder::visit(char const*, bool) { syntaxError(); }
void DynamicHandler::ReqBuilder::visit(char const*) { syntaxError(); }
void DynamicHandler::ReqBuilder::visit(int, double) { syntaxError(); }
void DynamicHandler::ReqBuilder::visit(int, bool) { syntaxError(); }
void DynamicHandler::ReqBuilder::visit(int) { syntaxError(); }

// Takes the id and kind of the tables that are open, so the string lands in the list of the
// sub-table opened last.
void DynamicHandler::ReqBuilder::visit(int, char const* value) { handler->addRequirement(id, value, type); }

void DynamicHandler::ReqBuilder::openTable(char const* name) {
  // The root, an id table and its list are the only levels; a table nested in a list would go past
  // depth 2.
  if (depth > 1) syntaxError();
  const lang::String key(name);
  const int outer = depth++;
  if (outer == 0) {
    // A root key that reads as an empty string cannot name an id.
    if (key.isEmpty())
      lang::throwError(
          lang::Exception(lang::Format("Invalid requirement id in dynamic asset profile, should be a string")));
    id = key;
  } else if (key == "sheets") {
    type = 1;
  } else if (key == "compos") {
    type = 2;
  } else {
    lang::throwError(lang::Exception(lang::Format(
        "Invalid sprite sheet type in dynamic asset profile: {0}.{1}\nShould be 'sheets' or 'compos'", id, key)));
  }
}

void DynamicHandler::ReqBuilder::closeTable() {
  // Returning to the root means an id table just closed, so its list is sorted once, after all its
  // strings were appended: {menu={compos={"b"},sheets={"a"}}} appends b then a, and sorting puts
  // sheet a first.
  if (--depth == 0) handler->sortRequirements(id);
}

// --- Construction ---

DynamicHandler::DynamicHandler(lua::LuaState& state, game::Resources& resources_, const lang::String& imagePath_)
    : lua::LuaObject(&state), resources(resources_), imagePath(imagePath_), requirements(), assets(), current() {
  lang::Debug::printf("Initializing dynamic asset handler...\n");
  // Static, so one method table serves every handler; each entry maps a script name to the member
  // it calls.
  static lua::LuaMethod<DynamicHandler> const methods[] = {
      {"setselector", &DynamicHandler::setSelector},                                                // (function)
      {"load", &DynamicHandler::load},                                                              // (ids)
      {"queueload", &DynamicHandler::queueLoad},                                                    // (ids)
      {"loadqueued", &DynamicHandler::loadQueued},                                                  // ([n]) -> number
      {"release", static_cast<int (DynamicHandler::*)(lua::LuaState*)>(&DynamicHandler::release)},  // (ids)
      {"delayrelease", &DynamicHandler::delayRelease},                                              // (ids)
      {"reload", &DynamicHandler::reloadAssets},                                                    // ()
      {"printloaded", &DynamicHandler::printLoaded},                                                // ()
      {"addreq", &DynamicHandler::addRequirements},                                                 // (table)
  };
  registerMethods(this, methods);
}

// Releases by path for every entry, including those at count 0; each release is caught on its own
// so one failure neither stops the rest nor leaves the destructor.
DynamicHandler::~DynamicHandler() {
  for (auto it = assets.begin(); it != assets.end(); ++it) {
    try {
      releasePath(it.key(), it.value().type);
    } catch (...) {
      // A sheet that cannot be released is left to the asset manager; the others still go.
    }
  }
}

// --- Script functions ---

int DynamicHandler::setSelector(lua::LuaState* state) {
  // Checked before anything is pushed, so a wrong argument throws with the stack as the script
  // left it.
  state->checkType(1, lua::LuaState::TYPE_FUNCTION);
  lua::LuaStackRestore restore(state);
  // Stack: the handler's table, the key, then a copy of argument 1; rawSet(-3) stores table[key] =
  // function without metamethods and pops key and value, and the restore pops the table.
  lua::LuaState::pushTable(state->interpreter(), this);
  state->pushString(SELECTOR);
  state->push(1);
  state->rawSet(-3);
  return 0;
}

int DynamicHandler::addRequirements(lua::LuaState* state) {
  // A throw inside traverse leaves the strings appended before it in requirements, unsorted if
  // their id table had not closed.
  lua::LuaTable table = state->toTable(1);
  ReqBuilder builder(this);
  table.traverse(builder);
  return 0;
}

int DynamicHandler::load(lua::LuaState* state) {
  loadImpl(readIds(state), false);
  return 0;
}

int DynamicHandler::queueLoad(lua::LuaState* state) {
  loadImpl(readIds(state), true);
  return 0;
}

int DynamicHandler::loadQueued(lua::LuaState* state) {
  // With 5 entries queued: loadqueued(3) loads 3 and answers 3, loadqueued(9) loads 5,
  // loadqueued(2.7) loads 2, loadqueued(-1) loads none and answers -1; without an argument all 5
  // load and 5 is answered.
  const int queued = resources.queueSize();
  int loaded = queued;
  if (state->top() >= 1) {
    loaded = std::min(truncateToInt(state->toNumber(1)), queued);
    for (int i = 0; i < loaded; ++i) resources.loadQueued();
  } else {
    resources.loadAllQueued();
  }
  state->pushNumber(float(loaded));
  return 1;
}

int DynamicHandler::release(lua::LuaState* state) {
  releaseImpl(readIds(state), false);
  return 0;
}

int DynamicHandler::delayRelease(lua::LuaState* state) {
  releaseImpl(readIds(state), true);
  return 0;
}

void DynamicHandler::reloadAssets() {
  // Two passes: every known path is released before any is created, whatever its count, and
  // creation here is immediate rather than queued.
  for (auto it = assets.begin(); it != assets.end(); ++it) releasePath(it.key(), it.value().type);
  for (auto it = assets.begin(); it != assets.end(); ++it) createPath(it.key(), it.value().type);
}

void DynamicHandler::printLoaded() {
  framework::Log::printf("INFO: Currently loaded:\n");
  for (auto it = current.begin(); it != current.end(); ++it) framework::Log::printf("INFO:   %s\n", it.key().c_str());
}

lang::Array<lang::String> DynamicHandler::readIds(lua::LuaState* state) {
  lang::Array<lang::String> ids;
  // Anything but a string is read as a table, and only its elements 1..size are taken.
  if (state->type(1) == lua::LuaState::TYPE_STRING) {
    ids.add(state->toString(1));
    return ids;
  }
  lua::LuaTable table = state->toTable(1);
  const int count = table.size();
  for (int i = 1; i <= count; ++i) ids.add(table.getString(i));
  return ids;
}

// --- Requirements ---

bool DynamicHandler::validID(const lang::String& id) const { return requirements.containsKey(id); }

lang::String DynamicHandler::getProfile(const lang::String& name) {
  lua::LuaState* s = state();
  // The restore drops the selector's result once it has been copied into the returned string.
  lua::LuaStackRestore restore(s);
  pushMember(SELECTOR);
  s->checkType(-1, lua::LuaState::TYPE_FUNCTION);
  s->pushString(name);
  s->call(1, 1);
  s->checkType(-1, lua::LuaState::TYPE_STRING);
  return lang::String(s->toString(-1));
}

void DynamicHandler::addRequirement(const lang::String& id, const lang::String& name, SheetType type) {
  Sheet sheet;
  // With imagePath "img", selector answer "hd" and name "menu" the path is "img/hd/menu.dat"; name
  // "menu.dat" gives the same path.
  sheet.path = imagePath + "/" + getProfile(name) + "/" + name;
  if (!name.endsWith(".dat")) sheet.path += ".dat";
  sheet.type = type;
  // operator[] creates the id's list on first use, which is what makes validID true for it.
  requirements[id].add(sheet);
}

void DynamicHandler::sortRequirements(const lang::String& id) {
  lang::Array<Sheet>& sheets = requirements[id];
  std::stable_sort(sheets.begin(), sheets.end(), Comparator());
}

// --- Current ids and counts ---

void DynamicHandler::addToCurrent(const lang::String& id) {
  if (!validID(id)) {
    framework::Log::printf("WARN: Asset requirements missing for %s\n", id.c_str());
    return;
  }
  // An id already current is not counted again, so loading it twice needs only one release.
  if (current.containsKey(id)) return;
  // A copy: current keeps this list even if more requirements are appended to the id later.
  const lang::Array<Sheet> sheets = requirements.get(id);
  for (const Sheet& sheet : sheets) {
    Asset& asset = assets[sheet.path];
    asset.type = sheet.type;
    // Queued only on the step from 0 to 1: if ids A and B both need s, loading A queues s at count
    // 1, loading B raises it to 2, and releasing A leaves 1, so s stays.
    if (++asset.count == 1) queue(sheet);
  }
  current[id] = sheets;
}

void DynamicHandler::removeFromCurrent(const lang::String& id, bool delayed) {
  if (!validID(id)) {
    framework::Log::printf("WARN: Asset requirements missing for %s\n", id.c_str());
    return;
  }
  if (!current.containsKey(id)) return;
  // The sheets this id counted up when it became current, not its requirements now: sheets added to a
  // current id were never counted, and counting them down would take them below 0 and release sheets that
  // other current ids still use.
  const lang::Array<Sheet> counted = current.get(id);
  for (const Sheet& sheet : counted) {
    Asset& asset = assets[sheet.path];
    // The count > 0 test keeps a count from going below 0; a delayed release leaves the path at 0
    // for releaseUnused on the next load or queueload.
    if (asset.count > 0 && --asset.count == 0 && !delayed) releasePath(sheet.path, sheet.type);
  }
  current.remove(id);
}

void DynamicHandler::loadImpl(const lang::Array<lang::String>& ids, bool queueOnly) {
  for (const lang::String& id : ids) addToCurrent(id);
  // Runs after the new ids were counted, so a delay-released path that a new id needs again is
  // back above 0 and is not released here.
  releaseUnused();
  if (!queueOnly) resources.loadAllQueued();
}

void DynamicHandler::releaseImpl(const lang::Array<lang::String>& ids, bool delayed) {
  for (const lang::String& id : ids) removeFromCurrent(id, delayed);
}

void DynamicHandler::releaseUnused() {
  for (auto it = assets.begin(); it != assets.end(); ++it)
    if (it.value().count == 0) releasePath(it.key(), it.value().type);
}

// --- The asset manager ---

void DynamicHandler::queue(const Sheet& sheet) {
  // Kind 2 is a compo set; 0, 1 and every other value take the sprite sheet calls, as in
  // releasePath and createPath.
  if (sheet.type == 2)
    resources.queueCreateCompoSpriteSet(sheet.path);
  else
    resources.queueCreateSpriteSheet(sheet.path);
}

void DynamicHandler::releasePath(const lang::String& path, SheetType type) {
  if (type == 2)
    resources.releaseCompoSpriteSet(path);
  else
    resources.releaseSpriteSheet(path);
}

void DynamicHandler::createPath(const lang::String& path, SheetType type) {
  if (type == 2)
    resources.createCompoSpriteSet(path, false);
  else
    resources.createSpriteSheet(path, false);
}
