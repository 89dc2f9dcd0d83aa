#pragma once

#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/String.h>
#include <lua/LuaObject.h>
#include <lua/LuaTableVisitor.h>

namespace game {
class Resources;
}
namespace lua {
class LuaState;
}

/// The asset-profile handler: loads and releases groups of sprite sheets and compo sprite sets that the
/// scripts describe once as requirement tables, counting the users of each sheet so that a sheet shared by
/// several loaded ids stays until the last of them is released. Every sheet lives in a profile directory
/// below the image directory; a script function, the selector, picks the profile of each sheet name when the
/// requirement is added. Loading, queueing and freeing go through the asset manager.
///
/// A Lua object whose table the game object publishes under the name the scripts chose (createDynamicHandler);
/// the scripts call its functions with a dot: assets.addreq{...}, assets.load("menu"). Host thread only.
class DynamicHandler : public lua::LuaObject {
 public:
  /// 1 a sprite sheet (key "sheets"), 2 a compo sprite set (key "compos"), 0 before any sub-table was opened;
  /// every value but 2 is handled as a sprite sheet.
  typedef int SheetType;

  /// One requirement: a sheet file with its kind.
  struct Sheet {
    /// imagePath/profile/name, with ".dat" appended unless the name ends in it.
    lang::String path;
    SheetType type = 0;
  };

  /// What the handler knows of one sheet path.
  struct Asset {
    /// The kind of the requirement that made the path current last.
    SheetType type = 0;
    /// The number of requirement entries of the current ids that name the path (never below 0).
    int count = 0;
  };

  /// Orders requirements: the smaller kind first (sheets before the compo sets that use their sprites), then
  /// the path bytewise, a prefix before the longer path.
  struct Comparator {
    bool operator()(const Sheet& a, const Sheet& b) const;
  };

  /// Fills the requirements from one script table during one addreq: root keys are ids, an id's keys
  /// "sheets" and "compos" hold lists of sheet names. Throws lang::Exception on any other shape.
  class ReqBuilder : public lua::LuaTableVisitor {
   public:
    explicit ReqBuilder(DynamicHandler* handler) : handler(handler) {}

    void visit(char const* name, char const* value) override;
    void visit(char const* name, double value) override;
    void visit(char const* name, bool value) override;
    void visit(char const* name) override;
    void visit(int index, char const* value) override;
    void visit(int index, double value) override;
    void visit(int index, bool value) override;
    void visit(int index) override;
    void openTable(char const* name) override;
    void closeTable() override;
    void start() override {}
    void end() override {}

    /// The handler the requirements go to.
    DynamicHandler* handler;
    /// The id whose table is open (empty at the root).
    lang::String id;
    /// The kind of the sub-table opened last.
    SheetType type = 0;
    /// 0 at the root, 1 in an id table, 2 in a list.
    int depth = 0;
  };

  /// Keeps the asset manager (which must outlive the handler) and a copy of the image directory, and
  /// registers the script functions.
  DynamicHandler(lua::LuaState& state, game::Resources& resources, const lang::String& imagePath);
  /// Releases every sheet the handler ever made current, whatever its count; a failing release is skipped.
  ~DynamicHandler() override;

  /// The reference count's release; the script function "release" below has the same name.
  using lang::Object::release;

  // Script functions (called with a dot; "ids" is one id string or a table of ids).

  /// setselector(fn): the function that answers the profile directory of a sheet name.
  int setSelector(lua::LuaState* state);
  /// addreq(table): adds the requirements of the table.
  int addRequirements(lua::LuaState* state);
  /// load(ids): makes the ids current, releases the sheets no current id needs, loads everything queued.
  int load(lua::LuaState* state);
  /// queueload(ids): as load, but leaves the queued sheets for loadqueued.
  int queueLoad(lua::LuaState* state);
  /// loadqueued([n]): loads n queued entries (all without n); answers how many it loaded (n when n <= 0).
  int loadQueued(lua::LuaState* state);
  /// release(ids): takes the ids out of the current set and releases at once the sheets left unused.
  int release(lua::LuaState* state);
  /// delayrelease(ids): as release, but the unused sheets stay until the next load or queueload.
  int delayRelease(lua::LuaState* state);
  /// reload(): releases and creates again every sheet the handler knows, whatever its count.
  void reloadAssets();
  /// printloaded(): logs the current ids.
  void printLoaded();

  // The operations behind them.

  /// The image directory.
  const lang::String& getImagePath() const { return imagePath; }
  /// Whether requirements were ever added for the id.
  bool validID(const lang::String& id) const;
  /// The selector's answer for the sheet name; throws the bridge's type error when no selector is set or it
  /// answers anything but a string.
  lang::String getProfile(const lang::String& name);
  /// Appends the sheet of the name (under the selector's profile) to the id's requirements.
  void addRequirement(const lang::String& id, const lang::String& name, SheetType type);
  /// Sorts the id's requirements (creating an empty entry for an id without any).
  void sortRequirements(const lang::String& id);
  /// Makes the id current: counts up its sheets and queues those no current id needed before.
  void addToCurrent(const lang::String& id);
  /// Takes the id out of the current set: counts down the sheets it counted up; unless delayed, releases
  /// those no current id needs any more.
  void removeFromCurrent(const lang::String& id, bool delayed);
  /// addToCurrent for each id, releaseUnused, then loads the whole queue unless queueOnly.
  void loadImpl(const lang::Array<lang::String>& ids, bool queueOnly);
  /// removeFromCurrent for each id.
  void releaseImpl(const lang::Array<lang::String>& ids, bool delayed);
  /// Releases every sheet whose count is 0.
  void releaseUnused();

  /// The asset manager all loading and freeing goes through (not owned).
  game::Resources& resources;
  /// The image directory.
  lang::String imagePath;
  /// What each id needs, sorted by Comparator once its table closes.
  lang::Hashtable<lang::String, lang::Array<Sheet>> requirements;
  /// Every sheet path an id ever made current; entries are never removed.
  lang::Hashtable<lang::String, Asset> assets;
  /// The current ids, each with the requirements it counted up when it became current: releasing it counts
  /// down exactly these, also when requirements were added to the id meanwhile.
  lang::Hashtable<lang::String, lang::Array<Sheet>> current;

 private:
  /// The ids of argument 1: one string, or the elements 1..size of a table.
  lang::Array<lang::String> readIds(lua::LuaState* state);
  void queue(const Sheet& sheet);
  void releasePath(const lang::String& path, SheetType type);
  void createPath(const lang::String& path, SheetType type);
};
