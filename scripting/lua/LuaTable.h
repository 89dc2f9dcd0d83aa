#pragma once

#include <lang/Object.h>
#include <lang/String.h>

#include <cstddef>
#include <string>
#include <vector>

struct lua_State;

namespace io {
class InputStream;
class OutputStream;
}  // namespace io

namespace lua {

class LuaState;
class LuaTableVisitor;

/// Native handle to one Lua table. Each handle owns one registry reference, so the table lives as long as
/// any handle to it; handles must be destroyed before their LuaState.
///
/// Every accessor requires a handle that references a table, works with raw access (metatables are never
/// consulted) and leaves the interpreter stack as it found it. Keys come as a NUL-terminated name, a
/// lang::String name (its bytes, NUL bytes included) or an integer index.
///
/// The table can also be written as Lua source text and read back from it: the format of the game's save
/// files. Top-level entries are written as "name = value" lines; nested tables as constructors.
class LuaTable : public lang::Object {
 public:
  /// An empty handle (no table).
  LuaTable();
  /// A new empty table; a null state gives an empty handle.
  explicit LuaTable(LuaState* state);
  /// A new empty table made inside a protected call, for native code that must take a refused allocation as
  /// an ordinary failure of its work: the interpreter's error there leaves as LuaException ("not enough
  /// memory", its cause CAUSE_OUT_OF_MEMORY, when the memory could not be had) with the stack and status of
  /// the state's thread as they were. The constructor makes its table outside any, where such an error outside
  /// script code takes the interpreter's panic path, which empties the thread's stack and leaves its status
  /// at LUA_ERRMEM.
  static LuaTable newProtected(LuaState* state);
  /// A second reference to the same table (or another empty handle).
  LuaTable(LuaTable const& other);
  /// Takes a reference to the other handle's table before releasing its own, so self-assignment keeps it.
  LuaTable& operator=(LuaTable const& other);
  /// Takes the other handle's reference, leaving that handle empty: a handle handed on this way allocates
  /// nothing (a copy takes a registry reference of its own, which can).
  LuaTable(LuaTable&& other) noexcept;
  LuaTable& operator=(LuaTable&& other) noexcept;
  ~LuaTable() override;

  /// The interpreter of the handle; null for an empty handle.
  LuaState* state() const { return m_state; }
  /// The registry reference; negative for an empty handle.
  int reference() const { return m_ref; }
  /// Whether the handle references no table.
  bool isEmpty() const { return m_state == nullptr || m_ref < 0; }

  /// Whether the value is nil (an absent key is nil).
  bool isNil(char const* name) const;
  bool isNil(lang::String const& name) const;
  bool isNil(int index) const;
  bool isBoolean(char const* name) const;
  bool isBoolean(lang::String const& name) const;
  bool isBoolean(int index) const;
  bool isTable(char const* name) const;
  bool isTable(lang::String const& name) const;
  bool isTable(int index) const;
  /// A number, or a string that converts to a number.
  bool isNumber(char const* name) const;
  bool isNumber(lang::String const& name) const;
  bool isNumber(int index) const;
  /// A string, or a number.
  bool isString(char const* name) const;
  bool isString(lang::String const& name) const;
  bool isString(int index) const;

  /// False only for nil and false.
  bool getBoolean(char const* name) const;
  bool getBoolean(lang::String const& name) const;
  bool getBoolean(int index) const;
  /// Numbers and numeric strings; 0 for anything else.
  float getNumber(char const* name) const;
  float getNumber(lang::String const& name) const;
  float getNumber(int index) const;
  /// The text of a string or number up to its first NUL byte; the empty string for other values.
  lang::String getString(char const* name) const;
  lang::String getString(lang::String const& name) const;
  lang::String getString(int index) const;
  /// The same text assigned to text, in its own buffer: nothing is allocated while the buffer is large enough.
  void getString(char const* name, lang::String& text) const;
  /// A new handle to the nested table; throws "Tried to get value {0} from table, but type was {1} instead
  /// of {2}" when the value is not a table.
  LuaTable getTable(char const* name) const;
  LuaTable getTable(lang::String const& name) const;
  LuaTable getTable(int index) const;

  void setBoolean(char const* name, bool value);
  void setBoolean(lang::String const& name, bool value);
  void setBoolean(int index, bool value);
  void setNumber(char const* name, float value);
  void setNumber(lang::String const& name, float value);
  void setNumber(int index, float value);
  /// A lang::String text keeps its length, NUL bytes included.
  void setString(char const* name, char const* text);
  void setString(char const* name, lang::String const& text);
  void setString(lang::String const& name, char const* text);
  void setString(lang::String const& name, lang::String const& text);
  void setString(int index, char const* text);
  void setString(int index, lang::String const& text);
  /// Stores the referenced table; a null pointer or an empty handle stores nil, which removes the entry.
  void setTable(char const* name, LuaTable const* table);
  void setTable(lang::String const& name, LuaTable const* table);
  void setTable(int index, LuaTable const* table);
  void setTable(char const* name, LuaTable const& table) { setTable(name, &table); }
  void setTable(lang::String const& name, LuaTable const& table) { setTable(name, &table); }
  void setTable(int index, LuaTable const& table) { setTable(index, &table); }
  /// Removes the entry.
  void remove(char const* name);
  void remove(lang::String const& name);
  void remove(int index);

  /// Pushes the value, leaving the stack one higher; the caller restores the height. Used to fetch a script
  /// function before calling it.
  void pushMember(char const* name) const;
  void pushMember(lang::String const& name) const;
  void pushMember(int index) const;

  /// The number of key-value pairs (not the length of the array part).
  int size() const;

  /// Walks the table depth-first in the interpreter's traversal order (see LuaTableVisitor). The key "_G"
  /// is passed over; a key that is neither a string nor a number, or a table that contains itself, raises
  /// LuaException.
  void traverse(LuaTableVisitor& visitor) const;

  /// Bounds of read(). A Lua text is code: one that loops or grows without end must fail like a damaged
  /// file instead of holding up or exhausting the game. The defaults leave room for tables far larger than
  /// any save or level (a level of 10 000 objects of a dozen fields each, 3.5 MB of text, runs about
  /// 240 000 instructions and grows the interpreter by about 12 MB).
  struct ReadLimits {
    /// Most interpreter instructions the text may run; 0 for no bound.
    long long instructions = 20000000;
    /// Most bytes by which the interpreter may grow while the text compiles and runs; 0 for no bound.
    size_t memory = size_t(64) << 20;
    /// Most seconds the text may take to compile and run; 0 for no bound. A backstop for texts crafted to
    /// make the compiler itself slow; the level above reads in a tenth of a second.
    double seconds = 10;
  };

  /// Writes the table as Lua source text that reads back equal, also in a stock Lua 5.1 interpreter.
  /// Top level (nested false): one "name = value" line per entry; nested: the inside of a table
  /// constructor, indented by indent spaces. Entries 1..n of the table's sequence are written as bare
  /// values, every other entry with its key (["key"] = value, [2.5] = value, [true] = value). Numbers are
  /// written with as few digits as read back to the same float; forms that no other number of the text can
  /// change stand for the rest: -"0" for a negative zero, 1e999 and -1e999 for the infinities, 0/0 for NaN
  /// (read back as some NaN). Strings keep every byte, NUL bytes included. Functions, userdata and threads
  /// are written as nil; entries whose key is one of these are left out, as is the key "_G". The text goes
  /// to the stream in one write, and only after it was read back under half the default memory bound of
  /// read() (a margin for the collector's timing) and compared with the table. Throws LuaException and
  /// writes nothing when a table contains itself, when a top-level key is not a Lua name, or when the text
  /// would not read back equal, such as a table of more distinct strings and numbers than the reader's limit
  /// of 262 143 per text, or a fraction where the C library writes numbers with a decimal comma (a numeric
  /// locale that a script can set with os.setlocale); the message names the entry. The read-back's
  /// LuaException tells what stopped it by its cause() (LuaBudget::cause): CAUSE_OUT_OF_MEMORY when memory
  /// ran out below its bound (the system refused an allocation), which says nothing of the table.
  void write(io::OutputStream* out, int indent = 0, bool nested = false) const;

  /// Runs the stream's Lua text (all its available() bytes, named after the stream) with this table as
  /// its environment: the text's global assignments become fields of this table; fields it does not
  /// assign stay. The text reaches nothing but this table: not the libraries, not even the string methods.
  /// It runs within the default ReadLimits. Throws the errors of LuaState::compile and those of LuaBudget
  /// past a limit, as LuaException whose cause() tells which (LuaBudget::cause); a precompiled chunk is
  /// refused with "Error while compiling Lua: {0}: a precompiled chunk is not read" ({0} the stream) before
  /// anything runs. Errors of the stream pass on.
  void read(io::InputStream* in);
  /// The same within the given limits.
  void read(io::InputStream* in, ReadLimits const& limits);

 private:
  friend class LuaState;

  /// One of the three key forms.
  struct Key {
    char const* text;
    size_t length;
    int index;
    explicit Key(char const* name);
    explicit Key(lang::String const& name);
    explicit Key(int i) : text(nullptr), length(0), index(i) {}
    void push(lua_State* lua) const;
  };

  LuaState* m_state;
  int m_ref;

  lua_State* lua() const;
  void pushSelf() const;
  void pushValue(Key const& key) const;
  void beginSet(Key const& key) const;
  void endSet(Key const& key) const;
  int valueType(Key const& key) const;
  bool isNumberValue(Key const& key) const;
  bool isStringValue(Key const& key) const;
  bool getBooleanValue(Key const& key) const;
  float getNumberValue(Key const& key) const;
  lang::String getStringValue(Key const& key) const;
  void assignStringValue(Key const& key, lang::String& text) const;
  LuaTable getTableValue(Key const& key) const;
  void pushMemberValue(Key const& key) const;
  void setBooleanValue(Key const& key, bool value);
  void setNumberValue(Key const& key, float value);
  void setStringValue(Key const& key, char const* text, size_t length);
  void setTableValue(Key const& key, LuaTable const* table);
  void setNilValue(Key const& key);

  /// Lets go of the registry reference. Not named release, which would hide lang::Object::release and keep
  /// lang::Ptr from holding a Lua object.
  void dropReference();
  void traverseRecursively(LuaTableVisitor& visitor, std::vector<void const*>& path) const;

  static void writeChar(std::string& out, char c);
  static void writeString(std::string& out, char const* text);
  static void writeMargin(std::string& out, int indent);
  static void writeQuoted(std::string& out, char const* bytes, size_t length);
  static void writeNumber(std::string& out, double value);
  static void writeKey(std::string& out, lua_State* lua, int index, bool nested);
  static void writeValue(std::string& out, lua_State* lua, int index, int indent);
  static void writeEntries(std::string& out, lua_State* lua, int table, int indent, bool nested);
  void checkReadsBack(std::string const& text, bool nested) const;
  static void checkWritable(lua_State* lua, int table, bool topLevel, std::vector<void const*>& path);
};

}  // namespace lua
