#include <io/FilterInputStream.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lauxlib.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <lua/LuaTableVisitor.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lua {

namespace {

// Deepest nesting that write() accepts: the Lua parser refuses constructors nested much deeper (its limit
// of 200 syntax levels), so a deeper table would be written but could not be read back.
int const MAX_WRITE_DEPTH = 150;

bool isKey(lua_State* lua, int index, char const* text) {
  size_t length = 0;
  char const* key = lua_tolstring(lua, index, &length);
  return length == strlen(text) && memcmp(key, text, length) == 0;
}

// Whether the key at the index is the string "_G", which walks and writes pass over.
bool isGlobalsKey(lua_State* lua, int index) { return lua_type(lua, index) == LUA_TSTRING && isKey(lua, index, "_G"); }

// Whether a key of this type has a literal form in Lua text.
bool hasKeyForm(int type) { return type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TBOOLEAN; }

// Whether the bytes are a Lua name: letters, digits and underscores, not starting with a digit, not a
// reserved word.
bool isName(char const* text, size_t length) {
  static char const* const reserved[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                         "for", "function", "if",     "in",   "local",  "nil",   "not",
                                         "or",  "repeat",   "return", "then", "true",   "until", "while"};
  if (length == 0 || (text[0] >= '0' && text[0] <= '9')) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  for (char const* word : reserved) {
    if (strlen(word) == length && memcmp(word, text, length) == 0) return false;
  }
  return true;
}

// The shortest text of a finite float that reads back as the same float (the interpreter reads numbers with
// strtof); 6 significant digits when they suffice, up to the 9 that every float needs.
void formatFinite(float value, char* text, size_t size) {
  for (int digits = 6; digits <= 9; ++digits) {
    snprintf(text, size, "%.*g", digits, double(value));
    if (strtof(text, nullptr) == value) break;
  }
}

// Texts of the numbers that have no digits of their own, and of a negative zero.
struct NumberForms {
  char const* nan;
  char const* infinity;
  char const* negativeInfinity;
  char const* negativeZero;
};

// Lua text that reads back as the same float wherever it stands in a text. Lua 5.1 folds a constant
// expression such as -0 into one constant and keeps one constant for 0 and -0 per chunk, so a -0 numeral
// would turn every later 0 of the text (the 0 of 1/0 included) negative, or be turned positive itself. No
// form therefore is or uses a negative zero constant: -0 negates a string at run time, the infinities are
// numerals beyond the float range (and the double range of a stock interpreter), and NaN, whose sign and
// payload are not kept, is 0/0.
NumberForms const LUA_TEXT = {"0/0", "1e999", "-1e999", "-\"0\""};
// The names that messages give.
NumberForms const MESSAGE_TEXT = {"nan", "inf", "-inf", "-0"};

// The number as a float in the given forms, finite numbers in their shortest digits.
void formatNumber(double value, char* text, size_t size, NumberForms const& forms = LUA_TEXT) {
  float const number = float(value);
  char const* form = nullptr;
  if (std::isnan(number)) {
    form = forms.nan;
  } else if (std::isinf(number)) {
    form = number > 0 ? forms.infinity : forms.negativeInfinity;
  } else if (number == 0 && std::signbit(number)) {
    form = forms.negativeZero;
  }
  if (form != nullptr) {
    snprintf(text, size, "%s", form);
  } else {
    formatFinite(number, text, size);
  }
}

// The key at the index as text for messages.
lang::String keyText(lua_State* lua, int index) {
  switch (lua_type(lua, index)) {
    case LUA_TSTRING:
      return lua_tostring(lua, index);
    case LUA_TNUMBER: {
      char text[32];
      formatNumber(lua_tonumber(lua, index), text, sizeof(text), MESSAGE_TEXT);
      return text;
    }
    case LUA_TBOOLEAN:
      return lua_toboolean(lua, index) ? "true" : "false";
    default:
      return LuaState::toString(LuaState::Type(lua_type(lua, index)));
  }
}

[[noreturn]] void throwContainsItself(lua_State* lua, int key) {
  lang::throwError(LuaException(lang::Format("Lua table contains itself under key {0}", keyText(lua, key))));
}

bool onPath(std::vector<void const*> const& path, void const* table) {
  return std::find(path.begin(), path.end(), table) != path.end();
}

void ensureStack(lua_State* lua, int extra) {
  if (!lua_checkstack(lua, extra)) {
    lang::throwError(LuaException(lang::Format("Lua table is nested too deeply")));
  }
}

// A numeric key converted toward zero to an int, with values beyond the int range held at its ends.
int toIndex(float key) {
  if (key >= 2147483647.0f) return 2147483647;
  if (key <= -2147483648.0f) return -2147483647 - 1;
  return int(key);
}

// Passes a Lua text on and refuses a precompiled chunk: the interpreter loads those without checking that
// their code is sound, and a save file comes from outside. The first byte decides, as it does for lua_load.
class TextOnlyInputStream : public io::FilterInputStream {
 public:
  explicit TextOnlyInputStream(io::InputStream* in) : io::FilterInputStream(in) {}

  int read(void* data, int count) override {
    bool first = bytesRead() == 0;
    int got = io::FilterInputStream::read(data, count);
    if (first && got > 0 && static_cast<char const*>(data)[0] == LUA_SIGNATURE[0]) {
      lang::throwError(
          LuaException(lang::Format("Error while compiling Lua: {0}: a precompiled chunk is not read", toString())));
    }
    return got;
  }
};

// Runs body(data) in a protected call: an error of the interpreter there (memory that could not be had) leaves
// as LuaException, its cause CAUSE_OUT_OF_MEMORY for memory, with the thread's stack and status as they were.
// Outside a protected call such an error would take the interpreter's panic path, which empties the stack and
// leaves the status at LUA_ERRMEM.
void callProtected(lua_State* lua, lua_CFunction body, void* data) {
  int status = lua_cpcall(lua, body, data);
  if (status == 0) return;
  // The error value goes, also where memory that the C++ library refuses stops the making of the text.
  LuaStackRestore withoutTheError(lua, lua_gettop(lua) - 1);
  char const* message = lua_tostring(lua, -1);
  lang::String text = message != nullptr ? message : "(error object is not a string)";
  lang::throwError(LuaException(lang::Format("{0}", text),
                                status == LUA_ERRMEM ? LuaException::CAUSE_OUT_OF_MEMORY : LuaException::CAUSE_SCRIPT));
}

// Registry key of the empty string that StringMethodsHidden pushes: the address of this variable.
char const emptyStringKey = 0;

// Keeps the empty string in the registry under its key (the body of a protected call).
int keepEmptyString(lua_State* lua) {
  lua_pushlightuserdata(lua, const_cast<char*>(&emptyStringKey));
  lua_pushstring(lua, "");
  lua_rawset(lua, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes the empty string, kept in the registry: it is made once, in a protected call, so that pushing it takes
// no memory outside one.
void pushEmptyString(lua_State* lua) {
  lua_pushlightuserdata(lua, const_cast<char*>(&emptyStringKey));
  lua_rawget(lua, LUA_REGISTRYINDEX);
  if (!lua_isnil(lua, -1)) return;
  lua_settop(lua, -2);
  callProtected(lua, keepEmptyString, nullptr);
  lua_pushlightuserdata(lua, const_cast<char*>(&emptyStringKey));
  lua_rawget(lua, LUA_REGISTRYINDEX);
}

// Takes the string methods away while a table text runs, so that the text reaches no function at all: a
// save or a level is data, and what it runs is its own constructors and assignments. The guard keeps an empty
// string and the string metatable on the stack, below what the text uses, so that putting the methods back
// allocates nothing: the destructor runs also when the text stopped because the interpreter's memory ran out,
// and may not fail (a registry reference to let go grew the registry). Taking them away allocates nothing
// outside a protected call either (pushEmptyString).
class StringMethodsHidden {
 public:
  explicit StringMethodsHidden(lua_State* lua) : m_lua(lua), m_base(lua_gettop(lua)), m_hidden(false) {
    pushEmptyString(lua);
    if (!lua_getmetatable(lua, -1)) {
      lua_settop(lua, m_base);
      return;
    }
    lua_pushnil(lua);
    lua_setmetatable(lua, m_base + 1);
    m_hidden = true;
  }
  ~StringMethodsHidden() {
    if (!m_hidden) return;
    // [... "" metatable (whatever the text left)] -> [... "" metatable] -> [... ""] -> [...]
    lua_settop(m_lua, m_base + 2);
    lua_setmetatable(m_lua, m_base + 1);
    lua_settop(m_lua, m_base);
  }

  StringMethodsHidden(StringMethodsHidden const&) = delete;
  StringMethodsHidden& operator=(StringMethodsHidden const&) = delete;

 private:
  lua_State* m_lua;
  int m_base;
  bool m_hidden;
};

// Whether write() writes the value: one of the types with a literal form (the others are written as nil).
bool hasValueForm(int type) { return hasKeyForm(type) || type == LUA_TTABLE; }

// Whether write() writes the entry whose key and value are at the indices.
bool isWrittenEntry(lua_State* lua, int key, int value) {
  return hasKeyForm(lua_type(lua, key)) && !isGlobalsKey(lua, key) && hasValueForm(lua_type(lua, value));
}

// The value at the index as messages name it: a number as in MESSAGE_TEXT, a string quoted and cut after
// 40 bytes, a table or nil by its type name.
lang::String valueText(lua_State* lua, int index) {
  switch (lua_type(lua, index)) {
    case LUA_TSTRING: {
      size_t length = 0;
      char const* bytes = lua_tolstring(lua, index, &length);
      std::string text = "\"";
      for (size_t i = 0; i < length && i < 40; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        char escape[8];
        snprintf(escape, sizeof(escape), c < 32 || c == 127 ? "\\%03u" : "%c", unsigned(c));
        text += escape;
      }
      text += length > 40 ? "...\"" : "\"";
      return lang::String(text.c_str());
    }
    case LUA_TNUMBER: {
      char text[32];
      formatNumber(lua_tonumber(lua, index), text, sizeof(text), MESSAGE_TEXT);
      return text;
    }
    default:
      return keyText(lua, index);
  }
}

void compareTables(lua_State* lua, int written, int read);

// Whether the written value at the one index reads back as the value at the other: numbers keep the sign
// of a zero and a NaN matches any NaN; strings keep every byte; tables compare entry by entry.
bool sameValue(lua_State* lua, int written, int read) {
  int const type = lua_type(lua, written);
  if (type != lua_type(lua, read)) return false;
  switch (type) {
    case LUA_TNUMBER: {
      lua_Number a = lua_tonumber(lua, written), b = lua_tonumber(lua, read);
      if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
      return a == b && std::signbit(a) == std::signbit(b);
    }
    case LUA_TSTRING:
      return lua_rawequal(lua, written, read) != 0;
    case LUA_TBOOLEAN:
      return lua_toboolean(lua, written) == lua_toboolean(lua, read);
    case LUA_TTABLE:
      compareTables(lua, written, read);
      return true;
    default:
      return false;
  }
}

[[noreturn]] void throwReadsBackDifferent(lua_State* lua, int key, int value) {
  lang::throwError(LuaException(
      lang::Format("value {0} under key {1} reads back different", valueText(lua, value), keyText(lua, key))));
}

// Compares every entry that write() writes of the table at the absolute index written with the table read
// back at the absolute index read, nested tables included; throws naming the first entry that differs or
// that the text made up.
void compareTables(lua_State* lua, int written, int read) {
  ensureStack(lua, 4);
  lua_pushnil(lua);
  while (lua_next(lua, written) != 0) {
    int const key = lua_gettop(lua) - 1;
    if (isWrittenEntry(lua, key, key + 1)) {
      lua_pushvalue(lua, key);
      lua_rawget(lua, read);
      if (!sameValue(lua, key + 1, key + 2)) throwReadsBackDifferent(lua, key, key + 1);
      lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
  }
  lua_pushnil(lua);
  while (lua_next(lua, read) != 0) {
    int const key = lua_gettop(lua) - 1;
    lua_pushvalue(lua, key);
    lua_rawget(lua, written);
    if (!isWrittenEntry(lua, key, key + 2)) {
      lang::throwError(LuaException(lang::Format("key {0} reads back without having been written", keyText(lua, key))));
    }
    lua_pop(lua, 2);
  }
}

}  // namespace

LuaTable::Key::Key(char const* name) : text(name), length(strlen(name)), index(0) {}

LuaTable::Key::Key(lang::String const& name) : text(name.c_str()), length(size_t(name.length())), index(0) {}

void LuaTable::Key::push(lua_State* lua) const {
  if (text != nullptr) {
    lua_pushlstring(lua, text, length);
  } else {
    lua_pushnumber(lua, lua_Number(index));
  }
}

LuaTable::LuaTable() : m_state(nullptr), m_ref(-1) {}

LuaTable::LuaTable(LuaState* state) : m_state(nullptr), m_ref(-1) {
  if (state == nullptr) return;
  state->newTable();
  m_ref = luaL_ref(state->interpreter(), LUA_REGISTRYINDEX);
  m_state = state;
}

namespace {

// The body of LuaTable::newProtected's protected call: a new table and its registry reference in *ud.
int makeReferencedTable(lua_State* lua) {
  int* ref = static_cast<int*>(lua_touserdata(lua, 1));
  lua_createtable(lua, 0, 0);
  *ref = luaL_ref(lua, LUA_REGISTRYINDEX);
  return 0;
}

}  // namespace

LuaTable LuaTable::newProtected(LuaState* state) {
  LuaTable table;
  int ref = -1;
  callProtected(state->interpreter(), makeReferencedTable, &ref);
  table.m_state = state;
  table.m_ref = ref;
  return table;
}

LuaTable::LuaTable(LuaTable const& other) : lang::Object(), m_state(nullptr), m_ref(-1) { *this = other; }

LuaTable& LuaTable::operator=(LuaTable const& other) {
  int ref = LuaState::copyReference(other.m_state, other.m_ref);
  LuaState* state = ref >= 0 ? other.m_state : nullptr;
  dropReference();
  m_state = state;
  m_ref = ref;
  return *this;
}

LuaTable::LuaTable(LuaTable&& other) noexcept : lang::Object(), m_state(other.m_state), m_ref(other.m_ref) {
  other.m_state = nullptr;
  other.m_ref = -1;
}

LuaTable& LuaTable::operator=(LuaTable&& other) noexcept {
  if (this != &other) {
    dropReference();
    m_state = other.m_state;
    m_ref = other.m_ref;
    other.m_state = nullptr;
    other.m_ref = -1;
  }
  return *this;
}

LuaTable::~LuaTable() { dropReference(); }

void LuaTable::dropReference() {
  LuaState::releaseReference(m_state, m_ref);
  m_state = nullptr;
  m_ref = -1;
}

lua_State* LuaTable::lua() const { return m_state->interpreter(); }

void LuaTable::pushSelf() const { lua_rawgeti(lua(), LUA_REGISTRYINDEX, m_ref); }

// Pushes the table and the value under the key.
void LuaTable::pushValue(Key const& key) const {
  lua_State* L = lua();
  pushSelf();
  if (key.text != nullptr) {
    key.push(L);
    lua_rawget(L, -2);
  } else {
    lua_rawgeti(L, -1, key.index);
  }
}

// Pushes the table and, for a named key, the key; the value follows, then endSet() stores it.
void LuaTable::beginSet(Key const& key) const {
  pushSelf();
  if (key.text != nullptr) key.push(lua());
}

void LuaTable::endSet(Key const& key) const {
  if (key.text != nullptr) {
    lua_rawset(lua(), -3);
  } else {
    lua_rawseti(lua(), -2, key.index);
  }
}

int LuaTable::valueType(Key const& key) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  return lua_type(lua(), -1);
}

bool LuaTable::isNumberValue(Key const& key) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  return lua_isnumber(lua(), -1) != 0;
}

bool LuaTable::isStringValue(Key const& key) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  return lua_isstring(lua(), -1) != 0;
}

bool LuaTable::getBooleanValue(Key const& key) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  return lua_toboolean(lua(), -1) != 0;
}

float LuaTable::getNumberValue(Key const& key) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  return lua_tonumber(lua(), -1);
}

lang::String LuaTable::getStringValue(Key const& key) const {
  lang::String text;
  assignStringValue(key, text);
  return text;
}

void LuaTable::assignStringValue(Key const& key, lang::String& text) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  text = lua_tolstring(lua(), -1, nullptr);
}

LuaTable LuaTable::getTableValue(Key const& key) const {
  LuaStackRestore restore(lua());
  pushValue(key);
  int type = lua_type(lua(), -1);
  if (type != LUA_TTABLE) {
    lang::Formattable name = key.text != nullptr ? lang::Formattable(key.text) : lang::Formattable(key.index);
    lang::throwError(LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                               name, LuaState::toString(LuaState::Type(type)), "TABLE")));
  }
  return m_state->toTable(-1);
}

void LuaTable::pushMemberValue(Key const& key) const {
  pushValue(key);
  lua_remove(lua(), -2);
}

void LuaTable::setBooleanValue(Key const& key, bool value) {
  LuaStackRestore restore(lua());
  beginSet(key);
  lua_pushboolean(lua(), value ? 1 : 0);
  endSet(key);
}

void LuaTable::setNumberValue(Key const& key, float value) {
  LuaStackRestore restore(lua());
  beginSet(key);
  lua_pushnumber(lua(), value);
  endSet(key);
}

void LuaTable::setStringValue(Key const& key, char const* text, size_t length) {
  LuaStackRestore restore(lua());
  beginSet(key);
  lua_pushlstring(lua(), text, length);
  endSet(key);
}

void LuaTable::setTableValue(Key const& key, LuaTable const* table) {
  LuaStackRestore restore(lua());
  beginSet(key);
  LuaState::pushTable(lua(), table);
  endSet(key);
}

void LuaTable::setNilValue(Key const& key) {
  LuaStackRestore restore(lua());
  beginSet(key);
  lua_pushnil(lua());
  endSet(key);
}

bool LuaTable::isNil(char const* name) const { return valueType(Key(name)) == LUA_TNIL; }
bool LuaTable::isNil(lang::String const& name) const { return valueType(Key(name)) == LUA_TNIL; }
bool LuaTable::isNil(int index) const { return valueType(Key(index)) == LUA_TNIL; }
bool LuaTable::isBoolean(char const* name) const { return valueType(Key(name)) == LUA_TBOOLEAN; }
bool LuaTable::isBoolean(lang::String const& name) const { return valueType(Key(name)) == LUA_TBOOLEAN; }
bool LuaTable::isBoolean(int index) const { return valueType(Key(index)) == LUA_TBOOLEAN; }
bool LuaTable::isTable(char const* name) const { return valueType(Key(name)) == LUA_TTABLE; }
bool LuaTable::isTable(lang::String const& name) const { return valueType(Key(name)) == LUA_TTABLE; }
bool LuaTable::isTable(int index) const { return valueType(Key(index)) == LUA_TTABLE; }
bool LuaTable::isNumber(char const* name) const { return isNumberValue(Key(name)); }
bool LuaTable::isNumber(lang::String const& name) const { return isNumberValue(Key(name)); }
bool LuaTable::isNumber(int index) const { return isNumberValue(Key(index)); }
bool LuaTable::isString(char const* name) const { return isStringValue(Key(name)); }
bool LuaTable::isString(lang::String const& name) const { return isStringValue(Key(name)); }
bool LuaTable::isString(int index) const { return isStringValue(Key(index)); }

bool LuaTable::getBoolean(char const* name) const { return getBooleanValue(Key(name)); }
bool LuaTable::getBoolean(lang::String const& name) const { return getBooleanValue(Key(name)); }
bool LuaTable::getBoolean(int index) const { return getBooleanValue(Key(index)); }
float LuaTable::getNumber(char const* name) const { return getNumberValue(Key(name)); }
float LuaTable::getNumber(lang::String const& name) const { return getNumberValue(Key(name)); }
float LuaTable::getNumber(int index) const { return getNumberValue(Key(index)); }
lang::String LuaTable::getString(char const* name) const { return getStringValue(Key(name)); }
lang::String LuaTable::getString(lang::String const& name) const { return getStringValue(Key(name)); }
lang::String LuaTable::getString(int index) const { return getStringValue(Key(index)); }
void LuaTable::getString(char const* name, lang::String& text) const { assignStringValue(Key(name), text); }
LuaTable LuaTable::getTable(char const* name) const { return getTableValue(Key(name)); }
LuaTable LuaTable::getTable(lang::String const& name) const { return getTableValue(Key(name)); }
LuaTable LuaTable::getTable(int index) const { return getTableValue(Key(index)); }

void LuaTable::setBoolean(char const* name, bool value) { setBooleanValue(Key(name), value); }
void LuaTable::setBoolean(lang::String const& name, bool value) { setBooleanValue(Key(name), value); }
void LuaTable::setBoolean(int index, bool value) { setBooleanValue(Key(index), value); }
void LuaTable::setNumber(char const* name, float value) { setNumberValue(Key(name), value); }
void LuaTable::setNumber(lang::String const& name, float value) { setNumberValue(Key(name), value); }
void LuaTable::setNumber(int index, float value) { setNumberValue(Key(index), value); }
void LuaTable::setString(char const* name, char const* text) { setStringValue(Key(name), text, strlen(text)); }
void LuaTable::setString(char const* name, lang::String const& text) {
  setStringValue(Key(name), text.c_str(), size_t(text.length()));
}
void LuaTable::setString(lang::String const& name, char const* text) { setStringValue(Key(name), text, strlen(text)); }
void LuaTable::setString(lang::String const& name, lang::String const& text) {
  setStringValue(Key(name), text.c_str(), size_t(text.length()));
}
void LuaTable::setString(int index, char const* text) { setStringValue(Key(index), text, strlen(text)); }
void LuaTable::setString(int index, lang::String const& text) {
  setStringValue(Key(index), text.c_str(), size_t(text.length()));
}
void LuaTable::setTable(char const* name, LuaTable const* table) { setTableValue(Key(name), table); }
void LuaTable::setTable(lang::String const& name, LuaTable const* table) { setTableValue(Key(name), table); }
void LuaTable::setTable(int index, LuaTable const* table) { setTableValue(Key(index), table); }
void LuaTable::remove(char const* name) { setNilValue(Key(name)); }
void LuaTable::remove(lang::String const& name) { setNilValue(Key(name)); }
void LuaTable::remove(int index) { setNilValue(Key(index)); }

void LuaTable::pushMember(char const* name) const { pushMemberValue(Key(name)); }
void LuaTable::pushMember(lang::String const& name) const { pushMemberValue(Key(name)); }
void LuaTable::pushMember(int index) const { pushMemberValue(Key(index)); }

int LuaTable::size() const {
  lua_State* L = lua();
  LuaStackRestore restore(L);
  pushSelf();
  int count = 0;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    ++count;
    lua_pop(L, 1);
  }
  return count;
}

void LuaTable::traverse(LuaTableVisitor& visitor) const {
  visitor.start();
  std::vector<void const*> path;
  traverseRecursively(visitor, path);
  visitor.end();
}

void LuaTable::traverseRecursively(LuaTableVisitor& visitor, std::vector<void const*>& path) const {
  lua_State* L = lua();
  LuaStackRestore restore(L);
  ensureStack(L, 4);
  pushSelf();
  int table = lua_gettop(L);
  path.push_back(lua_topointer(L, table));
  lua_pushnil(L);
  while (m_state->next(table)) {
    // The key at -2 stays untouched for next(): string keys are only read, numeric keys never converted.
    char const* name = nullptr;
    int index = -1;
    if (lua_type(L, -2) == LUA_TSTRING) {
      if (isGlobalsKey(L, -2)) {
        lua_pop(L, 1);
        continue;
      }
      name = lua_tostring(L, -2);
    } else {
      index = toIndex(m_state->toNumber(-2));
    }
    bool named = index < 0;
    switch (lua_type(L, -1)) {
      case LUA_TNIL:
        named ? visitor.visit(name) : visitor.visit(index);
        break;
      case LUA_TBOOLEAN: {
        bool value = m_state->toBoolean(-1);
        named ? visitor.visit(name, value) : visitor.visit(index, value);
        break;
      }
      case LUA_TNUMBER: {
        double value = m_state->toNumber(-1);
        named ? visitor.visit(name, value) : visitor.visit(index, value);
        break;
      }
      case LUA_TSTRING: {
        char const* value = m_state->toString(-1);
        named ? visitor.visit(name, value) : visitor.visit(index, value);
        break;
      }
      case LUA_TTABLE: {
        if (onPath(path, lua_topointer(L, -1))) throwContainsItself(L, -2);
        LuaTable nested = m_state->toTable(-1);
        visitor.openTable(name);
        nested.traverseRecursively(visitor, path);
        visitor.closeTable();
        break;
      }
      default:
        break;
    }
    lua_pop(L, 1);
  }
  path.pop_back();
}

void LuaTable::write(io::OutputStream* out, int indent, bool nested) const {
  std::string text;
  {
    lua_State* L = lua();
    LuaStackRestore restore(L);
    pushSelf();
    int table = lua_gettop(L);
    std::vector<void const*> path;
    checkWritable(L, table, !nested, path);
    writeEntries(text, L, table, indent, nested);
  }
  checkReadsBack(text, nested);
  if (!text.empty()) out->write(text.data(), int(text.size()));
}

// Reads the text into a scratch table as read() would, within half the default memory bound, and compares
// what it read with this table: a table whose text the reader refuses (too many distinct constants, too
// complex for its registers, beyond the read limits) or reads back different is refused here, while the
// last good save stays where it is. The bounds come first, so that memory the system refuses is told as such
// from the first allocation on (the scratch table's, made protected so that its failure is one like any other).
void LuaTable::checkReadsBack(std::string const& text, bool nested) const {
  // The text runs as script code of its own: no script's finalizer runs inside it (see LuaState::FinalizersWait).
  LuaState::FinalizersWait waiting(m_state);
  std::string const chunk = nested ? "t = {\n" + text + "\n}" : text;
  ReadLimits limits;
  limits.memory /= 2;
  LuaBudget budget(m_state, limits.instructions, limits.memory, limits.seconds);
  try {
    if (chunk.size() > size_t(INT_MAX)) lang::throwError(LuaException(lang::Format("the text is larger than 2 GB")));
    LuaTable scratch = newProtected(m_state);
    {
      StringMethodsHidden hidden(lua());
      m_state->compile(chunk.data(), int(chunk.size()), "saved table", &scratch);
    }
    lua_State* L = lua();
    LuaStackRestore restore(L);
    pushSelf();
    scratch.pushSelf();
    if (nested) {
      lua_pushstring(L, "t");
      lua_rawget(L, -2);
      lua_remove(L, -2);
    }
    compareTables(L, lua_gettop(L) - 1, lua_gettop(L));
  } catch (LuaException const& e) {
    lang::throwError(LuaException(
        lang::Format("Lua table cannot be written as Lua text that reads back: {0}", e.getMessage().format()),
        budget.cause()));
  }
}

// Refuses, before anything is written, what write() cannot write so that it reads back: a table that
// contains itself, a nesting deeper than the reader accepts, a top-level key that is not a Lua name.
void LuaTable::checkWritable(lua_State* lua, int table, bool topLevel, std::vector<void const*>& path) {
  if (int(path.size()) >= MAX_WRITE_DEPTH) {
    lang::throwError(LuaException(lang::Format("Lua table is nested too deeply to be written")));
  }
  ensureStack(lua, 4);
  path.push_back(lua_topointer(lua, table));
  lua_pushnil(lua);
  while (lua_next(lua, table) != 0) {
    int key = lua_gettop(lua) - 1;
    bool written = hasKeyForm(lua_type(lua, key)) && !isGlobalsKey(lua, key);
    if (written && topLevel) {
      size_t length = 0;
      char const* text = lua_type(lua, key) == LUA_TSTRING ? lua_tolstring(lua, key, &length) : nullptr;
      if (text == nullptr || !isName(text, length)) {
        lang::throwError(LuaException(
            lang::Format("Lua table key {0} cannot be written at the top level of a Lua text: it is not a Lua name",
                         keyText(lua, key))));
      }
    }
    if (written && lua_type(lua, -1) == LUA_TTABLE) {
      if (onPath(path, lua_topointer(lua, -1))) throwContainsItself(lua, key);
      checkWritable(lua, lua_gettop(lua), false, path);
    }
    lua_pop(lua, 1);
  }
  path.pop_back();
}

// Writes the entries of the table at the index. Nested, the table's sequence 1..n comes first as bare
// values on the margin's line, then every other entry with its key, one per line.
void LuaTable::writeEntries(std::string& out, lua_State* lua, int table, int indent, bool nested) {
  ensureStack(lua, 4);
  int sequence = 0;
  if (nested) {
    for (;; ++sequence) {
      lua_rawgeti(lua, table, sequence + 1);
      if (lua_isnil(lua, -1)) {
        lua_pop(lua, 1);
        break;
      }
      if (sequence == 0) {
        writeMargin(out, indent);
      } else {
        writeChar(out, ',');
      }
      writeValue(out, lua, lua_gettop(lua), indent);
      lua_pop(lua, 1);
    }
  }
  bool afterBare = sequence > 0;
  lua_pushnil(lua);
  while (lua_next(lua, table) != 0) {
    int key = lua_gettop(lua) - 1;
    bool inSequence = false;
    if (lua_type(lua, key) == LUA_TNUMBER) {
      lua_Number k = lua_tonumber(lua, key);
      inSequence = k >= 1 && k <= lua_Number(sequence) && k == std::floor(k);
    }
    if (hasKeyForm(lua_type(lua, key)) && !isGlobalsKey(lua, key) && !inSequence) {
      if (afterBare) {
        writeChar(out, ',');
        afterBare = false;
      }
      writeMargin(out, indent);
      writeKey(out, lua, key, nested);
      writeString(out, " = ");
      writeValue(out, lua, key + 1, indent);
      if (nested) writeChar(out, ',');
      writeChar(out, '\n');
    }
    lua_pop(lua, 1);
  }
}

// A top-level key bare (checkWritable made sure it is a name); a nested key in brackets.
void LuaTable::writeKey(std::string& out, lua_State* lua, int index, bool nested) {
  switch (lua_type(lua, index)) {
    case LUA_TSTRING: {
      size_t length = 0;
      char const* text = lua_tolstring(lua, index, &length);
      if (nested) {
        writeChar(out, '[');
        writeQuoted(out, text, length);
        writeChar(out, ']');
      } else {
        for (size_t i = 0; i < length; ++i) writeChar(out, text[i]);
      }
      break;
    }
    case LUA_TNUMBER:
      writeChar(out, '[');
      writeNumber(out, lua_tonumber(lua, index));
      writeChar(out, ']');
      break;
    default:
      writeString(out, lua_toboolean(lua, index) ? "[true]" : "[false]");
      break;
  }
}

void LuaTable::writeValue(std::string& out, lua_State* lua, int index, int indent) {
  switch (lua_type(lua, index)) {
    case LUA_TBOOLEAN:
      writeString(out, lua_toboolean(lua, index) ? "true" : "false");
      break;
    case LUA_TNUMBER:
      writeNumber(out, lua_tonumber(lua, index));
      break;
    case LUA_TSTRING: {
      size_t length = 0;
      char const* bytes = lua_tolstring(lua, index, &length);
      writeQuoted(out, bytes, length);
      break;
    }
    case LUA_TTABLE:
      writeChar(out, '{');
      writeChar(out, '\n');
      writeEntries(out, lua, index, indent + 4, true);
      writeChar(out, '\n');
      writeMargin(out, indent);
      writeChar(out, '}');
      break;
    default:
      writeString(out, "nil");
      break;
  }
}

void LuaTable::writeNumber(std::string& out, double value) {
  char text[32];
  formatNumber(value, text, sizeof(text));
  writeString(out, text);
}

// A quoted string that reads back with the same bytes: a backslash before a double quote, a backslash and
// a line feed; a carriage return as \r; other control bytes as three-digit decimal escapes; every other
// byte as it is.
void LuaTable::writeQuoted(std::string& out, char const* bytes, size_t length) {
  writeChar(out, '"');
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\' || c == '\n') {
      writeChar(out, '\\');
      writeChar(out, char(c));
    } else if (c == '\r') {
      writeString(out, "\\r");
    } else if (c < 32 || c == 127) {
      char escape[8];
      snprintf(escape, sizeof(escape), "\\%03u", unsigned(c));
      writeString(out, escape);
    } else {
      writeChar(out, char(c));
    }
  }
  writeChar(out, '"');
}

void LuaTable::writeChar(std::string& out, char c) { out += c; }

void LuaTable::writeString(std::string& out, char const* text) { out += text; }

void LuaTable::writeMargin(std::string& out, int indent) {
  if (indent > 0) out.append(size_t(indent), ' ');
}

void LuaTable::read(io::InputStream* in) { read(in, ReadLimits()); }

void LuaTable::read(io::InputStream* in, ReadLimits const& limits) {
  // The text runs as script code of its own: no script's finalizer runs inside it (see LuaState::FinalizersWait).
  LuaState::FinalizersWait waiting(m_state);
  // The bounds come first, so that what stops the read is told from its first allocation on.
  LuaBudget budget(m_state, limits.instructions, limits.memory, limits.seconds);
  try {
    TextOnlyInputStream text(in);
    StringMethodsHidden hidden(lua());
    m_state->compile(&text, in->available(), in->toString(), this);
  } catch (LuaException const& e) {
    lang::throwError(LuaException(e.getMessage(), budget.cause()));
  }
}

}  // namespace lua
