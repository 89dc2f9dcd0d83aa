#include <FullCollection.h>
#include <LevelFile.h>
#include <PackagedFile.h>
#include <io/PathName.h>
#include <io/ZipEntryInputStream.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace {

lua::LuaTable readNamedLevel(lua::LuaState* state, io::ZipEntryInputStream* text, const lang::String& path,
                             const lua::LuaTable::ReadLimits& limits) {
  // A failed read leaves the fields assigned before the failure in its table: that table is dropped whole.
  lua::LuaTable level(state);
  level.read(text, limits);
  const lang::String expected = io::PathName(path).filename();
  if (!level.isString("filename"))
    lang::throwError(
        lang::Exception(lang::Format("Level file {0} does not name itself: it has no \"filename\"", path)));
  const lang::String named = level.getString("filename");
  if (named != expected)
    lang::throwError(lang::Exception(
        lang::Format("Level file {0} names itself \"{1}\" instead of \"{2}\"", path, named, expected)));
  return level;
}

/// Reads the level's text into a new table (readNamedLevel). A level that did not read whole, or that is
/// refused, leaves what its text built (up to the read's memory bound) as garbage: it is collected at once.
lua::LuaTable readText(lua::LuaState* state, io::ZipEntryInputStream* text, const lang::String& path,
                       const lua::LuaTable::ReadLimits& limits) {
  try {
    return readNamedLevel(state, text, path, limits);
  } catch (...) {
    FullCollection::run(state);
    throw;
  }
}

}  // namespace

lua::LuaTable LevelFile::read(lua::LuaState* state, const lang::String& path, const lang::Array<unsigned char>& key) {
  lang::Ptr<io::ZipEntryInputStream> text = PackagedFile::open(path, key);
  return readText(state, text, path, lua::LuaTable::ReadLimits());
}

lua::LuaTable LevelFile::read(lua::LuaState* state, const lang::Array<unsigned char>& bytes, const lang::String& path,
                              const lang::Array<unsigned char>& key, const lua::LuaTable::ReadLimits& limits) {
  lang::Ptr<io::ZipEntryInputStream> text = PackagedFile::open(bytes, path, key);
  return readText(state, text, path, limits);
}
