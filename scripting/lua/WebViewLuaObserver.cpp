/*
 * Turns a platform view's reports into script calls on the interpreter's main state.
 * onUrlLoadCompleted and onLinkClicked read the callback reference stored on the view and call it
 * with the view's own script value, fetched through the registry reference the module set.
 * callLuaFunction parses a call text and runs it through runCall under lua_cpcall. Each path
 * restores the stack afterwards, and logError pops the error value it reports.
 */
#include <lang/Debug.h>
#include <lauxlib.h>
#include <lua.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/WebViewControl.h>
#include <lua/WebViewLuaObserver.h>
#include <stdlib.h>

namespace lua {

namespace {

/// What runCall() gets through its light userdata argument.
struct PendingCall {
  // Both point at locals of callLuaFunction and are valid only during the lua_cpcall that receives
  // them.
  lang::Array<lang::String> const* path;
  WebViewLuaObserver::CallDescription const* call;
};

}  // namespace

WebViewLuaObserver::WebViewLuaObserver(WebViewControl* view, lua_State* lua)
    : m_view(view), m_lua(lua), m_viewReference(LUA_NOREF) {}

WebViewLuaObserver::~WebViewLuaObserver() {}

void WebViewLuaObserver::pushView() {
  if (m_viewReference != LUA_NOREF && m_viewReference != LUA_REFNIL)
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_viewReference);
  else
    lua_pushnil(m_lua);
}

void WebViewLuaObserver::logError(lua_State* lua) {
  // lua_tostring gives null for tables and other non-strings, hence the fallback text.
  char const* message = lua_tostring(lua, -1);
  lang::Debug::printf("WebView Lua: %s\n", message ? message : "(error object is not a string)");
  lua_pop(lua, 1);
}

void WebViewLuaObserver::onUrlLoadCompleted(bool success, lang::String const& url, WebViewControl* view) {
  // A null view argument falls back to the observed view.
  if (!view) view = m_view;
  int callback = view ? view->pageLoadedCallback() : -1;
  if (callback == -1) return;
  // The callback may delete the view and with it this observer: nothing of this object is used after it.
  lua_State* lua = m_lua;
  LuaStackRestore restore(lua);
  // Room for the function, the view and two arguments: callback(view, success, url).
  lua_checkstack(lua, 4);
  lua_rawgeti(lua, LUA_REGISTRYINDEX, callback);
  pushView();
  lua_pushboolean(lua, success ? 1 : 0);
  lua_pushlstring(lua, url.c_str(), size_t(url.length()));
  // Errors are logged and dropped, never passed to the platform.
  if (lua_pcall(lua, 3, 0, 0) != 0) logError(lua);
}

int WebViewLuaObserver::onLinkClicked(lang::String const& url, WebViewControl* view) {
  if (!view) view = m_view;
  int callback = view ? view->linkClickedCallback() : -1;
  if (callback == -1) return 1;
  // The callback may delete the view and with it this observer: nothing of this object is used after it.
  lua_State* lua = m_lua;
  LuaStackRestore restore(lua);
  lua_checkstack(lua, 3);
  lua_rawgeti(lua, LUA_REGISTRYINDEX, callback);
  pushView();
  // A 200-byte url reaches the script as its first 150 bytes.
  int length = url.length() < MAX_LINK_LENGTH ? url.length() : MAX_LINK_LENGTH;
  lua_pushlstring(lua, url.c_str(), size_t(length));
  if (lua_pcall(lua, 2, 1, 0) != 0) {
    logError(lua);
    return 1;
  }
  // lua_tointeger gives 0 for nil, so a callback that returns nothing answers 0, "don't load".
  int answer = int(lua_tointeger(lua, -1));
  lua_pop(lua, 1);
  // Any other number, such as 5 or -1, is logged and treated as 1.
  if (answer >= 0 && answer <= 2) return answer;
  lang::Debug::printf("WebView Lua: unknown return code from onLinkClicked()\n");
  return 1;
}

// Runs inside a protected call, so that a path element that is not a table, or a function that is not
// there, is an error that gets logged rather than one that escapes.
int WebViewLuaObserver::runCall(lua_State* lua) {
  PendingCall const* pending = static_cast<PendingCall const*>(lua_touserdata(lua, 1));
  return LuaState::guardNative(lua, [&] {
    lang::Array<lang::String> const& path = *pending->path;
    CallDescription const& call = *pending->call;
    // For "game.web" the split gives game then web. Lookup starts at the globals, and each found
    // value is pushed and becomes the next table; empty pieces, as in "game..web", are skipped.
    int table = LUA_GLOBALSINDEX;
    for (int i = 0; i < path.size(); ++i) {
      if (path[i].isEmpty()) continue;
      lua_getfield(lua, table, path[i].c_str());
      table = lua_gettop(lua);
    }
    lua_getfield(lua, table, call.name.c_str());
    // One slot per argument plus the function.
    luaL_checkstack(lua, call.args.size() + 1, "too many arguments");
    for (int i = 0; i < call.args.size(); ++i) {
      if (call.numeric[i])
        lua_pushnumber(lua, lua_Number(strtod(call.args[i].c_str(), nullptr)));
      else
        lua_pushlstring(lua, call.args[i].c_str(), size_t(call.args[i].length()));
    }
    lua_call(lua, call.args.size(), 0);
    return 0;
  });
}

void WebViewLuaObserver::callLuaFunction(lang::String const& text) {
  // An empty path refuses every call.
  if (m_allowedPath.isEmpty()) return;
  lang::Array<lang::String> path = m_allowedPath.split(".");
  CallDescription call = parseCall(text);
  if (!call.valid) return;
  LuaStackRestore restore(m_lua);
  PendingCall pending = {&path, &call};
  lua_State* lua = m_lua;
  if (lua_cpcall(lua, &runCall, &pending) != 0) logError(lua);
}

WebViewLuaObserver::CallDescription WebViewLuaObserver::parseCall(lang::String const& text) {
  CallDescription call;
  // Below 1 means no '(' or an empty name, so "(1)" is invalid.
  int open = text.indexOf('(');
  if (open <= 0) return call;
  int close = text.indexOf(')', open + 1);
  // The first ')' must be the last character, so "f(1) " and "f(1)(2)" are invalid.
  if (close < 0 || close != text.length() - 1) return call;
  call.name = text.substring(0, unsigned(open));
  lang::Array<lang::String> pieces = text.substring(open + 1, unsigned(close - open - 1)).split(",");
  // "f()" splits into one empty piece, which means no arguments.
  if (!(pieces.size() == 1 && pieces[0].isEmpty())) {
    for (lang::String const& piece : pieces) {
      lang::String arg = piece.trim();
      bool numeric = true;
      // "ping('a', 2)" gives the name ping, the text "a" and the number "2".
      if (!arg.isEmpty() && (arg[0] == '\'' || arg[0] == '"')) {
        arg = arg.substring(1);
        numeric = false;
      }
      if (!arg.isEmpty() && (arg[arg.length() - 1] == '\'' || arg[arg.length() - 1] == '"'))
        arg = arg.substring(0, unsigned(arg.length() - 1));
      call.args.add(arg);
      call.numeric.add(numeric);
    }
  }
  call.valid = true;
  return call;
}

}  // namespace lua
