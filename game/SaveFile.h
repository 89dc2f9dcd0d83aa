#pragma once

// The player's save files: Lua text (the table writer's form), AES-256 encrypted with the user key, in the
// save directory. The reader also accepts the text unencrypted; the writer replaces a file only once the new
// one is whole on disk, writing it first under a temporary name of its own. A damaged save is kept beside its
// name before the game writes it anew.

#include <io/AppDataPath.h>
#include <lang/Array.h>
#include <lang/String.h>
#include <lua/LuaTable.h>

#include <functional>

namespace lua {
class LuaState;
}

class SaveFile {
 public:
  /// Bounds of a save text. A save holds a few tables of settings and scores, some hundred entries; the
  /// bounds admit a table of 100 000 entries (about 300 000 instructions and 26 MB to read) and stop a damaged
  /// text that loops or grows within a fraction of a second.
  static lua::LuaTable::ReadLimits readLimits() {
    lua::LuaTable::ReadLimits limits;
    limits.instructions = 2000000;
    limits.memory = size_t(48) << 20;
    limits.seconds = 2;
    return limits;
  }

  /// The largest save file that is read, in bytes. The game's saves are a few kilobytes; the cap is far above
  /// any of them and keeps reading one (the file, its decryption, and the interpreter's readLimits().memory)
  /// within what a TV can spare. A larger file is refused unread, before its bytes take memory, and counts as
  /// damaged.
  static constexpr int MAX_FILE_BYTES = 16 << 20;

  /// Ending of the name under which a damaged save file is kept (see keepAside).
  static const char* const KEPT_SUFFIX;

  /// What reading a save file found. Only what the file is or holds makes it damaged, the same at every read;
  /// whatever else stops a read is the system's, and leaves the file as it is.
  struct Reading {
    enum Kind {
      /// No file under the name: no save yet.
      MISSING,
      /// The save read whole: table holds it.
      WHOLE,
      /// The file is no save (reason says why): not a regular file or a link to one, no bytes, more than
      /// MAX_FILE_BYTES, a text that does not decrypt or read as a save, or one that runs past its
      /// instruction or memory bound; or a read that the clock, or memory the system refused, stopped a second
      /// time.
      DAMAGED,
      /// The system failed while the file was looked up, opened or read (error is the error number, 0 when
      /// there is none; reason says what failed). The file may well be whole.
      UNREAD,
      /// The name leaves the save directory (reason says why): it names no save, and nothing was looked up.
      REFUSED,
    };
    Kind kind = MISSING;
    /// The save's table when WHOLE; an empty handle otherwise.
    lua::LuaTable table;
    /// The file's full path, for messages; empty when REFUSED.
    lang::String path;
    lang::String reason;
    int error = 0;
  };

  /// Reads the save file of the given name in the save directory (io::AppDataRoot) into a new table of the
  /// interpreter (parse) and tells what it found. The file is looked up first, without following a link:
  /// what is neither a regular file nor a link is not opened at all, and once a regular file has been found,
  /// no failure to open or read it is taken for what it holds. A link to nothing or to what is not a regular
  /// file is damaged. A read that only the time limit stopped is made again, and so is one that memory the
  /// system refused stopped, after a full collection: whichever layer tells of it (an allocation of the
  /// interpreter below the bounds, of the bytes or of the C++ library, or ENOMEM from a call of the system or of
  /// stdio's stream); each is logged. The same stop a second time in one call, whatever stopped the read
  /// between, makes the file damaged, so that no save keeps the game from starting. A read that did not end
  /// whole is followed by one full collection: what its texts built is garbage.
  static Reading read(lua::LuaState* state, const lang::String& name, const lang::Array<unsigned char>& key);

  /// Reads the bytes of a save file into a new table of the interpreter: their decryption with the key when
  /// it succeeds and its text runs, else the bytes themselves as text. The texts run within readLimits(), so a
  /// text that loops or grows without end fails like a damaged one. WHOLE with the table, or DAMAGED when
  /// neither text runs (what a failed text assigned is dropped). No bytes at all are damaged too: the writer
  /// never makes such a file (an empty table is a block of padding), a crash or a full disk does. A text that
  /// runs and assigns nothing is a good, empty save (the decryption of that block). name names the file in the
  /// texts' messages; a damaged text's reason shows its bytes escaped, as one line of plain text. What is not
  /// the bytes' doing passes on: std::bad_alloc when the system refuses the interpreter memory below the bounds
  /// (from the first allocation of the read on), lang::OutOfMemoryException when it refuses a buffer of the
  /// bytes, the lua::LuaException of a text that only the time limit stopped (its cause CAUSE_TIME_LIMIT), and
  /// errors other than script errors. What a failed text built is left to the caller's collection.
  static Reading parse(lua::LuaState* state, const lang::String& name, const lang::Array<unsigned char>& bytes,
                       const lang::Array<unsigned char>& key);

  /// Replaces the file at place with size bytes so that a crash or power loss at any moment leaves either the
  /// old file or the new one whole: the bytes go to a new temporary file in the same directory, the name +
  /// TEMPORARY_INFIX + "<process id>.<number>" (a name that no other writer uses, so that a late write of
  /// another process or thread never lands in this one's file; names that directories take are stepped past),
  /// are flushed to the disk, and the temporary file is renamed over the name; then the directory is synced.
  /// Every step goes by the place's directory descriptor, and none takes memory, so that memory is judged once,
  /// where the bytes and the place are made (prepare). A write that a signal interrupts is made again, up to
  /// 100 times in a row. A step that reports a failure is judged by what is on disk, since it may have been made
  /// all the same (a reply the card lost, a request sent again after it was made): a rename that put the new
  /// file under the name was made. Throws io::IOException naming the file when a step fails before the rename
  /// (a write interrupted every time among them: "... failed with errno 4 (...) 100 times in a row"); the old
  /// file is then untouched and the temporary file gone. Whatever fails, a name is removed only while it names
  /// the file the save made (same device and inode, its descriptor held open).
  static void replace(const io::AppDataPlace& place, const void* data, int size);
  /// The same for a file given by its path.
  static void replace(const lang::String& path, const void* data, int size);

  /// What stands between a file's name and the process id in the names of replace's temporary files.
  static const char* const TEMPORARY_INFIX;

  /// Removes the temporary files of replace that a writer killed within a save of this file left beside it
  /// (names of the form "<file name>" + TEMPORARY_INFIX + "<digits>.<digits>"), logging each; files of other
  /// names stay whatever they are called. A temporary file that create kept for good (no one may write it) is a
  /// save: it stays, and the log says where it is ("WARN: A save of PATH that could not take its name is kept as
  /// TEMPORARY"). One that cannot be looked up stays too. Only for a directory that no other process writes,
  /// such as the save directory of a running game (see framework::SaveDirectoryLock). A directory that does not
  /// open is left alone.
  static void removeTemporaries(const io::AppDataPlace& place);

  /// Moves the file at place to its name + KEPT_SUFFIX, or when that name is taken (by a copy kept before, or
  /// anything else) to the first free name + KEPT_SUFFIX + ".<n>" (n from 1 to 100), so that writing the name
  /// anew loses nothing and no copy kept before is replaced. Answers the full path it is kept under; empty when
  /// there is no file at place (also when every name is taken). Throws io::IOException naming the file when it
  /// cannot be kept (with the error number, or saying that none of the names is free); it is then where it was,
  /// or under the kept name where a step that reported a failure had moved it and it could not be told (the file
  /// did not open to be held). Renames and links that report a failure but were made are judged as replace does.
  static lang::String keepAside(const io::AppDataPlace& place);

  /// Writes the file at place as replace does, but never over a file: when there is one under the name (a save
  /// that a lookup wrongly said was missing), it is kept aside first (keepAside), which the log says at once
  /// ("WARN: The save file PATH read as missing, but a file is there; it is kept as KEPT"), and the new file
  /// written beside it. Answers the full path of the kept file; empty when the name was free. A lookup never
  /// decides that the name is free: the new file takes it by a rename that does not replace, or as a link, or,
  /// on a file system that has neither, by a rename over a file that it has just created under the name
  /// exclusively. Throws io::IOException naming the file when a step fails, as replace does (a link that
  /// fails is named as linking), or when the file there cannot be kept. A claim of the name (the exclusive
  /// creation) that a signal interrupts is made again as a link is. When not even the claim works, the new save
  /// stays in its temporary file for good (no one may write it, which removeTemporaries goes by), the message
  /// names it ("...; the new save is kept as TEMPORARY"), and nothing is replaced; where the file cannot be so
  /// marked (a file system that keeps no modes), it goes and the message says nothing of it. What a claim made
  /// goes again only while it is the empty file (or directory) that it made.
  static lang::String create(const io::AppDataPlace& place, const void* data, int size);

  /// A file to write: where it goes, and its bytes.
  struct Writing {
    io::AppDataPlace place;
    lang::Array<unsigned char> bytes;
  };

  /// Makes the writing of a save file of the table: its place, as place() tells it (io::AppDataRoot::place of
  /// the save's name, say), and its bytes, the table's Lua text (lua::LuaTable::write, which reads the text
  /// back) encrypted with the key, or the text itself for an empty key. Memory that the system refuses while any
  /// of it is made (the place's names, an allocation of the interpreter, of the text or of its encryption,
  /// whichever layer tells of it) says nothing of the table: as in a read, it is all made again after a full
  /// collection, and memory refused again throws io::IOException "Failed to save {path}: the system refused it
  /// memory, errno 12 (...), twice in a row" with ENOMEM as its systemError ({path} the place's path, or name
  /// when the place was not had). What else stops it passes on (a name that would leave its directory, a table
  /// that cannot be written).
  static Writing prepare(const lua::LuaTable& table, const lang::Array<unsigned char>& key, const lang::String& name,
                         const std::function<io::AppDataPlace()>& place);

  /// Makes the folders of the place's name that are missing (for a name such as "levels/custom.lua").
  /// Throws io::IOException naming the file when one cannot be made.
  static void makeFolders(const io::AppDataPlace& place);
};
