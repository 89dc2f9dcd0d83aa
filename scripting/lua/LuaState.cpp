#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/SystemCalls.h>
#include <lang/throwError.h>
#include <lauxlib.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>
#include <lua/LuaFunction.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lualib.h>
// The interpreter's own structures, for getFunctor(): reading three upvalues through the API costs three
// calls on every call of a bound method. The collector's, for the finalizers' settings.
#include <lgc.h>
#include <lobject.h>
#include <lstate.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lua {

namespace {

// Registry key of the message handler of call(): the address of this variable.
char const messageHandlerKey = 0;
// Registry key of the interpreter's main state (a light userdata): the address of this variable.
char mainStateKey = 0;

// Sizes of the text buffers of the error messages.
int const ERROR_TEXT_SIZE = 2000;
int const TYPE_ERROR_TEXT_SIZE = 1000;
int const STACK_LINE_SIZE = 512;
int const STACK_LEVELS = 10;

// A native exception on its way through script frames: set where a C function of the bridge hands it to
// the interpreter as a script error whose value is the text, and taken by the native call that started the
// script code. Only one can be in flight per thread.
struct PendingException {
  std::exception_ptr exception;
  lang::String text;
};
thread_local PendingException t_pending;

// Whether the value at the index is the script error of the pending native exception. The text may carry
// a position in front: coroutine.wrap adds one when it passes an error on.
bool isPending(lua_State* lua, int index) {
  if (!t_pending.exception || lua_type(lua, index) != LUA_TSTRING) return false;
  size_t length = 0;
  char const* text = lua_tolstring(lua, index, &length);
  size_t pending = size_t(t_pending.text.length());
  return length >= pending && memcmp(text + length - pending, t_pending.text.c_str(), pending) == 0;
}

void clearPending() {
  t_pending.exception = nullptr;
  t_pending.text = "";
}

// Throws the pending native exception again if the value at the index is its script error.
void rethrowIfPending(lua_State* lua, int index) {
  if (!isPending(lua, index)) return;
  std::exception_ptr exception = t_pending.exception;
  clearPending();
  std::rethrow_exception(exception);
}

lang::String describe(std::exception_ptr const& exception) {
  lang::String text;
  try {
    std::rethrow_exception(exception);
  } catch (lang::Throwable const& e) {
    try {
      text = e.getMessage().format();
    } catch (...) {
      text = e.getMessage().pattern();
    }
  } catch (std::exception const& e) {
    text = e.what();
  } catch (...) {
  }
  if (text.isEmpty()) text = "Native exception without message";
  return text;
}

// Appends text to the NUL-terminated text in buffer while it fits into size bytes with the terminator.
// Returns false when something did not fit; later pieces are then dropped too.
bool appendBounded(char* buffer, int size, char const* text) {
  int used = int(strlen(buffer));
  while (*text != 0 && used + 1 < size) buffer[used++] = *text++;
  buffer[used] = 0;
  return *text == 0;
}

// The first level at or after the given one whose function is not a C function, so that the text of a
// script error starts at the script code that raised it; -1 when there is none.
int firstScriptLevel(lua_State* lua, int level) {
  for (;; ++level) {
    lua_Debug ar;
    memset(&ar, 0, sizeof(ar));
    if (!lua_getstack(lua, level, &ar) || !lua_getinfo(lua, "S", &ar)) return -1;
    if (strcmp(ar.what, "C") != 0) return level;
  }
}

// The error text of the value at the index followed by the call-stack text from the first level on; a
// negative level gives " (call stack not available)".
void buildErrorText(char* buffer, lua_State* lua, int index, int firstLevel) {
  buffer[0] = 0;
  char const* message = lua_tostring(lua, index);
  char description[64];
  if (message == nullptr) {
    snprintf(description, sizeof(description), "(error object is a %s value)", lua_typename(lua, lua_type(lua, index)));
    message = description;
  }
  if (!appendBounded(buffer, ERROR_TEXT_SIZE, message)) return;
  if (firstLevel < 0) {
    appendBounded(buffer, ERROR_TEXT_SIZE, " (call stack not available)");
  } else {
    LuaState::appendStackTrace(buffer, ERROR_TEXT_SIZE, lua, firstLevel);
  }
}

// The call-stack text of the messages of type checks, from level 1 on.
struct StackText {
  char text[TYPE_ERROR_TEXT_SIZE];
  explicit StackText(lua_State* lua) {
    text[0] = 0;
    LuaState::appendStackTrace(text, TYPE_ERROR_TEXT_SIZE, lua);
  }
};

[[noreturn]] void throwText(char const* text) { lang::throwError(LuaException(lang::Format("{0}", text))); }

// Operations that may run metamethods, run under protection by runProtected().
int getTableOperation(lua_State* lua) {
  lua_gettable(lua, 1);
  return 1;
}

int setTableOperation(lua_State* lua) {
  lua_settable(lua, 1);
  return 0;
}

int equalOperation(lua_State* lua) {
  lua_pushboolean(lua, lua_equal(lua, 1, 2));
  return 1;
}

int lessThanOperation(lua_State* lua) {
  lua_pushboolean(lua, lua_lessthan(lua, 1, 2));
  return 1;
}

int collectOperation(lua_State* lua) {
  lua_gc(lua, LUA_GCCOLLECT, 0);
  return 0;
}

int finalizeOperation(lua_State* lua) {
  luaC_runfinalizers(lua);
  return 0;
}

int absoluteIndex(lua_State* lua, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(lua) + index + 1;
}

// Reader of lua_load over a stream: pieces of up to 2048 bytes until size bytes are read or the stream
// ends. An exception of the stream ends the chunk and is kept for compile() to throw again.
struct StreamReader {
  io::InputStream* in;
  int remaining;
  std::exception_ptr failure;
  char buffer[2048];

  static char const* read(lua_State* lua, void* data, size_t* size) {
    StreamReader* self = static_cast<StreamReader*>(data);
    *size = 0;
    if (self->remaining <= 0 || self->failure) return nullptr;
    // Compiling runs no instruction: the time limit of a LuaBudget is checked here, piece by piece.
    lang::String late = LuaState::deadlineText(lua);
    if (!late.isEmpty()) {
      self->failure = std::make_exception_ptr(LuaException(lang::Format("Error while compiling Lua: {0}", late)));
      return nullptr;
    }
    int want = self->remaining < int(sizeof(self->buffer)) ? self->remaining : int(sizeof(self->buffer));
    int got = 0;
    try {
      got = self->in->read(self->buffer, want);
    } catch (...) {
      self->failure = std::current_exception();
      return nullptr;
    }
    if (got <= 0) return nullptr;
    self->remaining -= got;
    *size = size_t(got);
    return self->buffer;
  }
};

// Reader of lua_load over a byte buffer: the whole buffer in one piece.
struct BufferReader {
  char const* data;
  int size;

  static char const* read(lua_State*, void* data, size_t* size) {
    BufferReader* self = static_cast<BufferReader*>(data);
    *size = self->size > 0 ? size_t(self->size) : 0;
    self->size = 0;
    return *size > 0 ? self->data : nullptr;
  }
};

}  // namespace

LuaState::LuaState() : m_lua(nullptr), m_globals(), m_threadRef(-1), m_accounting(new Accounting()) {
  m_lua = lua_newstate(allocate, m_accounting);
  if (m_lua == nullptr) {
    delete m_accounting;
    lang::throwError(LuaException(lang::Format("Failed to initialized Lua interpreter")));
  }
  lua_atpanic(m_lua, handleError);
  // The slot of luaL_ref's list of free references is there from the start, so that letting a reference go
  // (luaL_unref, from a handle's destructor) never adds it to the registry, which could take memory.
  lua_pushinteger(m_lua, 0);
  lua_rawseti(m_lua, LUA_REGISTRYINDEX, 0);

  struct Library {
    char const* name;
    lua_CFunction open;
  } const libraries[] = {
      {"", luaopen_base},
      {LUA_LOADLIBNAME, luaopen_package},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_IOLIBNAME, luaopen_io},
      {LUA_OSLIBNAME, luaopen_os},
      {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math},
  };
  for (Library const& library : libraries) {
    lua_pushcclosure(m_lua, library.open, 0);
    lua_pushstring(m_lua, library.name);
    lua_call(m_lua, 1, 0);
  }

  // The scripts' error raises its message as it is, without a position prefix; the native call that
  // started the script code adds the call stack.
  lua_pushstring(m_lua, "error");
  lua_pushlightuserdata(m_lua, this);
  lua_pushcclosure(m_lua, scriptError, 1);
  lua_settable(m_lua, LUA_GLOBALSINDEX);

  lua_pushlightuserdata(m_lua, const_cast<char*>(&messageHandlerKey));
  lua_pushcclosure(m_lua, messageHandler, 0);
  lua_rawset(m_lua, LUA_REGISTRYINDEX);

  lua_pushlightuserdata(m_lua, &mainStateKey);
  lua_pushlightuserdata(m_lua, this);
  lua_rawset(m_lua, LUA_REGISTRYINDEX);

  registerThread();
  m_globals = toTable(LUA_GLOBALSINDEX);
}

LuaState::LuaState(lua_State* parent) : m_lua(nullptr), m_globals(), m_threadRef(-1), m_accounting(nullptr) {
  m_lua = lua_newthread(parent);
  m_threadRef = luaL_ref(parent, LUA_REGISTRYINDEX);
  registerThread();
  m_globals = toTable(LUA_GLOBALSINDEX);
}

LuaState::~LuaState() {
  // The remembered mapping may be this state's or, for a main state, that of a thread it is about to free.
  sm_lastMapping = Mapping{nullptr, nullptr};
  m_globals = LuaTable();
  if (m_threadRef < 0) {
    // The close runs the finalizers: script code, within the close's time when it has one.
    if (m_accounting->closeSeconds > 0) LuaBudget::bindClose(m_lua, m_accounting->closeSeconds);
    lua_close(m_lua);
    delete m_accounting;
  } else {
    lua_pushlightuserdata(m_lua, m_lua);
    lua_pushnil(m_lua);
    lua_settable(m_lua, LUA_REGISTRYINDEX);
    luaL_unref(m_lua, LUA_REGISTRYINDEX, m_threadRef);
  }
}

// Registry mapping from the lua_State to this object, read by the method dispatchers.
void LuaState::registerThread() {
  lua_pushlightuserdata(m_lua, m_lua);
  lua_pushlightuserdata(m_lua, this);
  lua_settable(m_lua, LUA_REGISTRYINDEX);
}

LuaState* LuaState::newThread() { return new LuaState(m_lua); }

void* LuaState::allocate(void* data, void* block, size_t oldSize, size_t newSize) {
  Accounting* accounting = static_cast<Accounting*>(data);
  if (newSize == 0) {
    free(block);
    accounting->used -= oldSize;
    return nullptr;
  }
  // Only growth is refused: the interpreter takes a failed shrink for a memory error too.
  if (newSize > oldSize && accounting->limit != 0 && newSize - oldSize > accounting->limit - accounting->used) {
    accounting->refused = true;
    ++accounting->refusals;
    size_t growth = newSize - oldSize;
    size_t demand = growth > size_t(-1) - accounting->used ? size_t(-1) : accounting->used + growth;
    accounting->refusedDemand = std::max(accounting->refusedDemand, demand);
    return nullptr;
  }
  void* grown = lang::SystemCalls::current().reallocate(block, newSize);
  if (grown != nullptr)
    accounting->used = accounting->used - oldSize + newSize;
  else
    ++accounting->failures;
  return grown;
}

LuaState::Accounting* LuaState::accounting(lua_State* lua) {
  void* data = nullptr;
  return lua_getallocf(lua, &data) == allocate ? static_cast<Accounting*>(data) : nullptr;
}

size_t LuaState::memoryUsed() const {
  Accounting const* counted = accounting(m_lua);
  return counted != nullptr ? counted->used : 0;
}

size_t LuaState::memoryLimit() const {
  Accounting const* counted = accounting(m_lua);
  return counted != nullptr ? counted->limit : 0;
}

void LuaState::setMemoryLimit(size_t bytes) {
  Accounting* counted = accounting(m_lua);
  if (counted == nullptr) return;
  counted->limit = bytes;
  counted->reportedLimit = bytes;
}

void LuaState::holdFinalizers() { luaC_holdfinalizers(m_lua); }

void LuaState::dropFinalizers(lua_State* lua) { luaC_dropfinalizers(lua); }

LuaState::FinalizersWait::FinalizersWait(LuaState* state)
    : m_lua(state->interpreter()), m_waited(luaC_pausefinalizers(m_lua, 1)) {}

LuaState::FinalizersWait::~FinalizersWait() { luaC_pausefinalizers(m_lua, m_waited); }

void LuaState::setCloseSeconds(double seconds) {
  Accounting* counted = accounting(m_lua);
  if (counted != nullptr) counted->closeSeconds = seconds;
}

lang::String LuaState::deadlineText(lua_State* lua) {
  Accounting const* counted = accounting(lua);
  if (counted == nullptr || !counted->timed || lang::SystemCalls::current().now() < counted->deadline) return "";
  char text[96];
  snprintf(text, sizeof(text), "Lua code ran past its time limit of %g seconds", counted->seconds);
  return text;
}

lang::String LuaState::memoryErrorText(lua_State* lua, char const* message) {
  Accounting* counted = accounting(lua);
  if (counted == nullptr || !counted->refused) return message != nullptr ? message : "not enough memory";
  counted->refused = false;
  char text[96];
  snprintf(text, sizeof(text), "Lua code needed more memory than its limit of %zu bytes", counted->reportedLimit);
  return text;
}

LuaState::Mapping LuaState::sm_lastMapping = {nullptr, nullptr};

LuaState* LuaState::mappedState(lua_State* lua) {
  lua_pushlightuserdata(lua, lua);
  lua_rawget(lua, LUA_REGISTRYINDEX);
  LuaState* state = static_cast<LuaState*>(lua_touserdata(lua, -1));
  lua_settop(lua, -2);
  if (state != nullptr) sm_lastMapping = Mapping{lua, state};
  return state;
}

LuaState* LuaState::mainState(lua_State* lua) {
  lua_pushlightuserdata(lua, &mainStateKey);
  lua_rawget(lua, LUA_REGISTRYINDEX);
  LuaState* state = static_cast<LuaState*>(lua_touserdata(lua, -1));
  lua_settop(lua, -2);
  return state;
}

bool LuaState::isMainThread() const {
  bool main = lua_pushthread(m_lua) != 0;
  lua_settop(m_lua, -2);
  return main;
}

bool LuaState::equal(int index1, int index2) { return compare(equalOperation, index1, index2); }

bool LuaState::lessThan(int index1, int index2) { return compare(lessThanOperation, index1, index2); }

void LuaState::collectGarbage() {
  LuaStackRestore restore(m_lua);
  runProtected(collectOperation, 0, 0);
}

void LuaState::runFinalizers() {
  if (G(m_lua)->tmudata == nullptr) return;
  LuaStackRestore restore(m_lua);
  runProtected(finalizeOperation, 0, 0);
}

bool LuaState::compare(lua_CFunction operation, int index1, int index2) {
  if (lua_type(m_lua, index1) == LUA_TNONE || lua_type(m_lua, index2) == LUA_TNONE) return false;
  LuaStackRestore restore(m_lua);
  int a = absoluteIndex(m_lua, index1);
  int b = absoluteIndex(m_lua, index2);
  lua_pushvalue(m_lua, a);
  lua_pushvalue(m_lua, b);
  runProtected(operation, 2, 1);
  return lua_toboolean(m_lua, -1) != 0;
}

void LuaState::getFunctor(lua_State* lua, LuaFunctor* functor) {
  Closure const* closure = clvalue(lua->ci->func);
  void** const words[3] = {&functor->object, &functor->method[0], &functor->method[1]};
  for (int i = 0; i < 3; ++i) {
    TValue const* value = i < closure->c.nupvalues ? &closure->c.upvalue[i] : nullptr;
    *words[i] = value != nullptr && ttislightuserdata(value) ? pvalue(value) : nullptr;
  }
}

void LuaState::pushTable(lua_State* lua, LuaTable const* table) {
  pushReference(lua, table != nullptr ? table->m_ref : -1);
}

void LuaState::pushFunction(lua_State* lua, LuaFunction const* function) {
  pushReference(lua, function != nullptr ? function->m_ref : -1);
}

void LuaState::pushReference(lua_State* lua, int ref) {
  if (ref < 0) {
    lua_pushnil(lua);
  } else {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, ref);
  }
}

void* LuaState::toUserData(int index) {
  checkType(index, TYPE_USERDATA);
  return lua_touserdata(m_lua, index);
}

void* LuaState::toLightUserData(int index) {
  checkType(index, TYPE_LIGHTUSERDATA);
  return lua_touserdata(m_lua, index);
}

LuaTable LuaState::toTable(int index) {
  checkType(index, TYPE_TABLE);
  LuaTable table;
  lua_pushvalue(m_lua, index);
  table.m_ref = luaL_ref(m_lua, LUA_REGISTRYINDEX);
  table.m_state = this;
  return table;
}

LuaFunction LuaState::toFunction(int index) {
  checkType(index, TYPE_FUNCTION);
  LuaFunction function;
  lua_pushvalue(m_lua, index);
  function.m_ref = luaL_ref(m_lua, LUA_REGISTRYINDEX);
  function.m_state = this;
  return function;
}

void LuaState::toValue(int index, LuaFunction& function) { function = toFunction(index); }

void LuaState::getFEnv(int index) {
  checkType(index, TYPE_FUNCTION);
  lua_getfenv(m_lua, index);
}

void LuaState::setFEnv(int index) {
  checkType(index, TYPE_FUNCTION);
  checkType(-1, TYPE_TABLE);
  lua_setfenv(m_lua, index);
}

void LuaState::getTable(int index) {
  checkType(index, TYPE_TABLE);
  int table = absoluteIndex(m_lua, index);
  // [key] -> [key table key] -> [key value] -> [value]
  lua_pushvalue(m_lua, table);
  lua_pushvalue(m_lua, -2);
  runProtected(getTableOperation, 2, 1);
  lua_replace(m_lua, -2);
}

void LuaState::setTable(int index) {
  checkType(index, TYPE_TABLE);
  int table = absoluteIndex(m_lua, index);
  // [key value] -> [key value table key value] -> [key value] -> []
  lua_pushvalue(m_lua, table);
  lua_pushvalue(m_lua, -3);
  lua_pushvalue(m_lua, -3);
  runProtected(setTableOperation, 3, 0);
  lua_settop(m_lua, -3);
}

void LuaState::rawGet(int index) {
  checkType(index, TYPE_TABLE);
  lua_rawget(m_lua, index);
}

void LuaState::rawSet(int index) {
  checkType(index, TYPE_TABLE);
  lua_rawset(m_lua, index);
}

void LuaState::rawGetI(int index, int n) {
  checkType(index, TYPE_TABLE);
  lua_rawgeti(m_lua, index, n);
}

void LuaState::rawSetI(int index, int n) {
  checkType(index, TYPE_TABLE);
  lua_rawseti(m_lua, index, n);
}

bool LuaState::next(int index) {
  checkType(index, TYPE_TABLE);
  return lua_next(m_lua, index) != 0;
}

lua_CFunction LuaState::toCFunction(int index) {
  if (!lua_iscfunction(m_lua, index)) {
    lang::throwError(LuaException(
        lang::Format("Excepted type C-function at stack position {0} but found {1}", index, toString(type(index)))));
  }
  return lua_tocfunction(m_lua, index);
}

// Calls the operation with the nargs arguments on top through call(), so that an error of a metamethod it
// runs leaves as LuaException and the interpreter stays usable. Nothing here takes memory outside a protected
// call: the operation's closure is made once, in a protected call of its own, and kept in the registry under
// the operation's address. An allocation refused outside one would take the interpreter's panic path, which
// empties the stack of the script code that called the native code asking (a save's collection, made because
// memory was short).
void LuaState::runProtected(lua_CFunction operation, int nargs, int nresults) {
  void* const key = reinterpret_cast<void*>(operation);
  lua_pushlightuserdata(m_lua, key);
  lua_rawget(m_lua, LUA_REGISTRYINDEX);
  if (lua_isnil(m_lua, -1)) {
    lua_settop(m_lua, -2);
    const auto keep = [](lua_State* lua) {
      lua_pushcclosure(lua, reinterpret_cast<lua_CFunction>(lua_touserdata(lua, 1)), 0);
      lua_rawset(lua, LUA_REGISTRYINDEX);
      return 0;
    };
    const int status = lua_cpcall(m_lua, keep, key);
    if (status != 0) {
      // As a failed call leaves it: the arguments gone, the error on top.
      lua_insert(m_lua, -nargs - 1);
      lua_settop(m_lua, -nargs - 1);
      raiseCallError(m_lua, status);
    }
    lua_pushlightuserdata(m_lua, key);
    lua_rawget(m_lua, LUA_REGISTRYINDEX);
  }
  lua_insert(m_lua, -nargs - 1);
  call(nargs, nresults);
}

void LuaState::call(int nargs, int nresults) {
  // A thread state made before a LuaBudget runs within it all the same.
  LuaBudget::bindUnboundThread(m_lua);
  int function = lua_gettop(m_lua) - nargs;
  lua_pushlightuserdata(m_lua, const_cast<char*>(&messageHandlerKey));
  lua_rawget(m_lua, LUA_REGISTRYINDEX);
  lua_insert(m_lua, function);
  clearPending();
  int status = lua_pcall(m_lua, nargs, nresults, function);
  lua_remove(m_lua, function);
  if (status != 0) raiseCallError(m_lua, status);
  // A native exception that a script's pcall caught is over.
  clearPending();
}

// The error value is on top; it is popped before the exception leaves, also where memory that the C++ library
// refuses stops the making of the text.
void LuaState::raiseCallError(lua_State* lua, int status) {
  char text[ERROR_TEXT_SIZE];
  text[0] = 0;
  std::exception_ptr native = isPending(lua, -1) ? t_pending.exception : nullptr;
  LuaStackRestore withoutTheError(lua, lua_gettop(lua) - 1);
  if (native) {
    // A native exception raised inside the script code leaves as it is.
  } else if (status == LUA_ERRRUN) {
    // The message handler has made the text with the call stack.
    char const* message = lua_tostring(lua, -1);
    appendBounded(text, ERROR_TEXT_SIZE, message != nullptr ? message : "(error object is not a string)");
  } else if (status == LUA_ERRMEM) {
    appendBounded(text, ERROR_TEXT_SIZE, memoryErrorText(lua, lua_tostring(lua, -1)).c_str());
    appendBounded(text, ERROR_TEXT_SIZE, " (call stack not available)");
  } else if (status == LUA_ERRERR) {
    buildErrorText(text, lua, -1, -1);
  } else {
    // Only a C++ exception that a C function let run through the interpreter's frames gets here; the
    // interpreter caught it and the exception object is gone.
    appendBounded(text, ERROR_TEXT_SIZE, "Native exception passed unguarded through Lua code");
    appendBounded(text, ERROR_TEXT_SIZE, " (call stack not available)");
  }
  clearPending();
  if (native) std::rethrow_exception(native);
  throwText(text);
}

int LuaState::resume(int nargs) {
  if (isMainThread()) {
    call(nargs, LUA_MULTRET);
    return 0;
  }
  LuaBudget::bindThread(m_lua);
  int status = lua_resume(m_lua, nargs);
  if (status == 0 || status == LUA_YIELD) return status;
  rethrowIfPending(m_lua, -1);
  // A coroutine that failed keeps its frames: the text starts at the script code that raised the error.
  char text[ERROR_TEXT_SIZE];
  buildErrorText(text, m_lua, -1, firstScriptLevel(m_lua, 0));
  throwText(text);
}

void LuaState::compile(io::InputStream* in, int size, lang::String const& name, LuaTable* env) {
  StreamReader reader;
  reader.in = in;
  reader.remaining = size;
  runChunk(StreamReader::read, &reader, name, env, reader.failure);
}

void LuaState::compile(char const* data, int size, lang::String const& name, LuaTable* env) {
  BufferReader reader;
  reader.data = data;
  reader.size = size;
  runChunk(BufferReader::read, &reader, name, env, nullptr);
}

// Loads the chunk through the reader and runs it. A failure that the reader kept is thrown before the
// load's own result counts: the chunk may look complete when the stream failed after a piece.
void LuaState::runChunk(lua_Reader reader, void* data, lang::String const& name, LuaTable* env,
                        std::exception_ptr const& readFailure) {
  LuaStackRestore restore(m_lua);
  int status = lua_load(m_lua, reader, data, name.c_str());
  if (readFailure) std::rethrow_exception(readFailure);
  if (status == LUA_ERRMEM) {
    lang::throwError(
        LuaException(lang::Format("Error while compiling Lua: {0}", memoryErrorText(m_lua, lua_tostring(m_lua, -1)))));
  }
  if (status != 0) {
    char const* message = lua_tostring(m_lua, -1);
    lang::throwError(LuaException(lang::Format("Error while compiling Lua: {0}", message != nullptr ? message : "")));
  }
  if (env != nullptr) {
    pushTable(m_lua, env);
    setFEnv(-2);
  }
  call(0, 0);
}

char const* LuaState::toString(Type type) {
  switch (type) {
    case TYPE_NIL:
      return "NIL";
    case TYPE_BOOLEAN:
      return "BOOLEAN";
    case TYPE_LIGHTUSERDATA:
      return "LIGHTUSERDATA";
    case TYPE_NUMBER:
      return "NUMBER";
    case TYPE_STRING:
      return "STRING";
    case TYPE_TABLE:
      return "TABLE";
    case TYPE_FUNCTION:
      return "FUNCTION";
    case TYPE_USERDATA:
      return "USERDATA";
    case TYPE_THREAD:
      return "THREAD";
    default:
      return "INVALID";
  }
}

void LuaState::checkType(lua_State* lua, int index, Type expected) {
  int found = lua_type(lua, index);
  if (found == int(expected)) return;
  StackText stack(lua);
  lang::throwError(LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
                                             toString(expected), index, toString(Type(found)), stack.text)));
}

void LuaState::incorrectType(int index) {
  StackText stack(m_lua);
  lang::throwError(LuaException(lang::Format("Incorrect table type at stack position {0} {1}", index, stack.text)));
}

void* LuaState::getThisPtr(lua_State* lua, int index) {
  LuaStackRestore restore(lua);
  int table = absoluteIndex(lua, index);
  if (lua_type(lua, table) != LUA_TTABLE) {
    StackText stack(lua);
    lang::throwError(LuaException(lang::Format("Failed to get this pointer because value at stack index {0} is {1} {2}",
                                               index, toString(Type(lua_type(lua, table))), stack.text)));
  }
  lua_rawgeti(lua, table, 0);
  if (lua_type(lua, -1) != LUA_TLIGHTUSERDATA) {
    StackText stack(lua);
    lang::throwError(LuaException(
        lang::Format("Failed to get this pointer because table at stack index {0} has no user data zero element {1}",
                     index, stack.text)));
  }
  return lua_touserdata(lua, -1);
}

int LuaState::handleError(lua_State* lua) {
  rethrowIfPending(lua, -1);
  char text[ERROR_TEXT_SIZE];
  buildErrorText(text, lua, -1, 1);
  throwText(text);
}

void LuaState::appendStackTrace(char* buffer, int size, lua_State* lua, int firstLevel) {
  int frames = 0;
  for (int level = firstLevel; level < firstLevel + STACK_LEVELS; ++level) {
    lua_Debug ar;
    memset(&ar, 0, sizeof(ar));
    if (!lua_getstack(lua, level, &ar) || !lua_getinfo(lua, "Snl", &ar)) break;
    if (frames == 0 && !appendBounded(buffer, size, "\nCall stack:\n")) return;
    // A source name too long for the line is cut, so that every line keeps its line number.
    char line[STACK_LINE_SIZE];
    snprintf(line, sizeof(line), "%.*s(%i)\n", STACK_LINE_SIZE - 16, ar.source, ar.currentline);
    if (!appendBounded(buffer, size, line)) return;
    ++frames;
  }
  appendBounded(buffer, size, frames > 0 ? "(end)\n" : " (call stack not available)");
}

int LuaState::copyReference(LuaState* state, int ref) {
  if (state == nullptr || ref < 0) return -1;
  lua_rawgeti(state->m_lua, LUA_REGISTRYINDEX, ref);
  return luaL_ref(state->m_lua, LUA_REGISTRYINDEX);
}

void LuaState::releaseReference(LuaState* state, int ref) {
  if (state != nullptr && ref >= 0) luaL_unref(state->m_lua, LUA_REGISTRYINDEX, ref);
}

int LuaState::raiseNative(lua_State* lua, std::exception_ptr exception) {
  lang::String text = describe(exception);
  t_pending.exception = exception;
  t_pending.text = text;
  lua_pushlstring(lua, text.c_str(), size_t(text.length()));
  return lua_error(lua);
}

// The scripts' error(message): raises the message as it is. A level argument is not used: the call stack
// that the native caller receives shows where the error was raised.
int LuaState::scriptError(lua_State* lua) {
  // A native exception that a script's pcall caught earlier is over: this is a new error.
  clearPending();
  lua_settop(lua, 1);
  return lua_error(lua);
}

// Message handler of call(): runs where the error was raised, with the script frames still there, and
// turns the error value into the message followed by the call stack from the script code that raised it.
// The script error of a pending native exception is left as it is.
int LuaState::messageHandler(lua_State* lua) {
  if (isPending(lua, 1)) return 1;
  clearPending();
  char text[ERROR_TEXT_SIZE];
  buildErrorText(text, lua, 1, firstScriptLevel(lua, 1));
  lua_pushstring(lua, text);
  return 1;
}

}  // namespace lua
