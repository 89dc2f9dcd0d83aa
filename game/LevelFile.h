#pragma once

// The game's level files: a packaged Lua text (PackagedFile: AES-256 encrypted 7z archive whose first entry is
// the text) whose global assignments are the level table's fields. A level names its own file in "filename"
// (base name and extension, "1-1.lua" for levels/1-1.lua), so a file copied or renamed into another level's
// place is refused rather than played as that level.

#include <lang/Array.h>
#include <lang/String.h>
#include <lua/LuaTable.h>

namespace lua {
class LuaState;
}

class LevelFile {
 public:
  /// Reads the packaged level at path into a new table of the interpreter, within lua::LuaTable's default
  /// read limits. Throws what PackagedFile::open throws for a file that does not open, decrypt or unpack, the
  /// reader's lua::LuaException for a text that does not run, and lang::Exception naming the file when the
  /// table holds no string "filename" equal to the path's file name. A text that ran and failed or was refused
  /// is followed by a full collection (FullCollection): what it built is garbage.
  static lua::LuaTable read(lua::LuaState* state, const lang::String& path, const lang::Array<unsigned char>& key);

  /// The same for the bytes of a level file, within the given limits; path names the file and gives the
  /// expected "filename".
  static lua::LuaTable read(lua::LuaState* state, const lang::Array<unsigned char>& bytes, const lang::String& path,
                            const lang::Array<unsigned char>& key,
                            const lua::LuaTable::ReadLimits& limits = lua::LuaTable::ReadLimits());
};
