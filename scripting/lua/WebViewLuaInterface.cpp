/*
 * Builds the script module WebView. The constructor registers a metatable that is its own __index
 * and holds the view methods. It also creates the global WebView table, which holds new and the
 * link-answer constants. The factory and the main state go into the registry as light userdata,
 * because the static Lua functions receive only a lua_State. Each view is a full userdata ViewBox
 * that owns a WebViewControl and its WebViewLuaObserver: create fills it, while destroy and the
 * __gc handler empty it and free both. Callbacks and the view's own value live in the registry
 * under integer references, with -1 meaning none.
 */
#include <lang/String.h>
#include <lauxlib.h>
#include <lua.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/WebViewControl.h>
#include <lua/WebViewFactory.h>
#include <lua/WebViewLuaInterface.h>
#include <lua/WebViewLuaObserver.h>

#include <memory>

namespace lua {

framework::App* WebViewLuaInterface::s_app = nullptr;
WebViewLuaInterface* WebViewLuaInterface::s_instance = nullptr;
char const* const WebViewLuaInterface::s_tableName = "WebView";
char const* const WebViewLuaInterface::s_metaTableName = "tarvik.webview";

namespace {

/// Registry field holding the factory of the interpreter's module (light userdata).
char const FACTORY_KEY[] = "tarvik.webview.factory";
/// Registry field holding the interpreter's main state, which the observers call back into.
char const STATE_KEY[] = "tarvik.webview.state";

/// The script value of a view.
struct ViewBox {
  // Null once delete or the collector has run; checkBox refuses a box whose view is null, so no
  // method reaches a freed view.
  WebViewControl* view;
  WebViewLuaObserver* observer;
};

// Registered as fields of the metatable, whose __index is itself, so view:show() and the rest
// resolve through it with the view as argument 1.
luaL_Reg const METHODS[] = {
    {"delete", &WebViewLuaInterface::destroy},
    {"show", &WebViewLuaInterface::show},
    {"hide", &WebViewLuaInterface::hide},
    {"loadPage", &WebViewLuaInterface::loadPage},
    {"loadLocalPage", &WebViewLuaInterface::loadLocalPage},
    {"reloadPage", &WebViewLuaInterface::reloadPage},
    {"setOnLinkClickedCallback", &WebViewLuaInterface::setOnLinkClickedCallback},
    {"setOnPageLoadedCallback", &WebViewLuaInterface::setOnPageLoadedCallback},
    {"allowCallsFromJavaScript", &WebViewLuaInterface::allowCallsFromJavaScript},
    {"executeJavaScript", &WebViewLuaInterface::executeJavaScript},
    {"asyncExecuteJavaScript", &WebViewLuaInterface::asyncExecuteJavaScript},
    {nullptr, nullptr},
};

luaL_Reg const FUNCTIONS[] = {
    {"new", &WebViewLuaInterface::create},
    {nullptr, nullptr},
};

struct Constant {
  char const* name;
  char const* value;
};
// Stored as strings; when a link-clicked callback returns one, lua_tointeger converts it, so "2"
// arrives as 2.
Constant const CONSTANTS[] = {
    {"DONT_LOAD_PAGE", "0"},
    {"LOAD_PAGE_INTO_WEBVIEW", "1"},
    {"LOAD_PAGE_INTO_EXTERNAL_BROWSER", "2"},
};

/// The box of the view at the index; an argument error for any other value and for a deleted view.
ViewBox* checkBox(lua_State* lua, int index) {
  // luaL_checkudata raises an argument error unless the value is a full userdata carrying this
  // metatable, so tables and light userdata are never cast.
  ViewBox* box = static_cast<ViewBox*>(luaL_checkudata(lua, index, WebViewLuaInterface::s_metaTableName));
  if (!box->view) luaL_argerror(lua, index, "web view has been deleted");
  return box;
}

/// The text argument at the index; nil (or nothing) gives the empty text.
lang::String textArgument(lua_State* lua, int index) {
  size_t length = 0;
  // lua_tolstring gives null for nil, booleans and tables, so those become the empty text; the
  // length is kept so embedded NULs survive.
  char const* text = lua_tolstring(lua, index, &length);
  lang::String result;
  if (text) result.assign(text, unsigned(length));
  return result;
}

void* registryPointer(lua_State* lua, char const* key) {
  lua_getfield(lua, LUA_REGISTRYINDEX, key);
  // lua_touserdata gives null for an absent or nil field, which create reads as "not available".
  void* pointer = lua_touserdata(lua, -1);
  lua_pop(lua, 1);
  return pointer;
}

void setRegistryPointer(lua_State* lua, char const* key, void* pointer) {
  // A null pointer clears the field with nil, so a later read finds it absent.
  if (pointer)
    lua_pushlightuserdata(lua, pointer);
  else
    lua_pushnil(lua);
  lua_setfield(lua, LUA_REGISTRYINDEX, key);
}

void unref(lua_State* lua, int reference) {
  // -1 is this module's "no callback" value, alongside Lua's LUA_NOREF and LUA_REFNIL; only real
  // slots are released.
  if (reference != -1 && reference != LUA_NOREF && reference != LUA_REFNIL)
    luaL_unref(lua, LUA_REGISTRYINDEX, reference);
}

/// Replaces a callback reference with one to the function at index 2, or with none.
int replaceCallback(lua_State* lua, int previous) {
  // The old reference goes first; a non-function at index 2 (nil or nothing) leaves -1, so
  // setOnPageLoadedCallback(nil) clears the callback.
  unref(lua, previous);
  if (!lua_isfunction(lua, 2)) return -1;
  lua_pushvalue(lua, 2);
  return luaL_ref(lua, LUA_REGISTRYINDEX);
}

}  // namespace

WebViewLuaInterface::WebViewLuaInterface(framework::App* app, LuaState* state, WebViewFactory* factory)
    : LuaObject(state), m_state(state), m_factory(factory), m_registered(false) {
  s_app = app;
  // Without support nothing is registered and m_registered stays false, although s_app is still
  // set.
  if (!factory || !factory->isWebViewSupported()) return;
  lua_State* L = state->interpreter();
  LuaStackRestore restore(L);
  // luaL_newmetatable returns 0 when the name is already registered, so a second module on the
  // same interpreter skips building the tables but still installs its own factory.
  if (luaL_newmetatable(L, s_metaTableName)) {
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &collect);
    lua_setfield(L, -2, "__gc");
    luaL_register(L, nullptr, METHODS);
    luaL_register(L, s_tableName, FUNCTIONS);
    for (Constant const& c : CONSTANTS) {
      lua_pushstring(L, c.value);
      lua_setfield(L, -2, c.name);
    }
  }
  setRegistryPointer(L, FACTORY_KEY, factory);
  // Views made from a coroutine still get the main state, because coroutines share this registry.
  setRegistryPointer(L, STATE_KEY, L);
  m_registered = true;
  s_instance = this;
}

WebViewLuaInterface::~WebViewLuaInterface() {
  if (s_instance == this) s_instance = nullptr;
  if (m_registered) {
    lua_State* L = m_state->interpreter();
    LuaStackRestore restore(L);
    // Clears the factory only if the registry still holds this object's, so a newer module's
    // factory stays in place.
    if (registryPointer(L, FACTORY_KEY) == m_factory) setRegistryPointer(L, FACTORY_KEY, nullptr);
  }
}

int WebViewLuaInterface::create(lua_State* lua) {
  // lua_tointeger gives 0 for missing or non-numeric arguments, so WebView.new() asks for a 0×0
  // view at 0,0.
  int x = int(lua_tointeger(lua, 1));
  int y = int(lua_tointeger(lua, 2));
  int width = int(lua_tointeger(lua, 3));
  int height = int(lua_tointeger(lua, 4));
  WebViewFactory* factory = static_cast<WebViewFactory*>(registryPointer(lua, FACTORY_KEY));
  lua_State* main = static_cast<lua_State*>(registryPointer(lua, STATE_KEY));
  if (!factory || !main) return luaL_error(lua, "WebView is not available");
  // The value first: once it holds the view, the view goes with it whatever fails later.
  ViewBox* box = static_cast<ViewBox*>(lua_newuserdata(lua, sizeof(ViewBox)));
  // Nulled before the metatable is set, so that if createWebView fails the __gc handler finds an
  // empty box and frees nothing.
  box->view = nullptr;
  box->observer = nullptr;
  luaL_getmetatable(lua, s_metaTableName);
  lua_setmetatable(lua, -2);
  LuaState::guardNative(lua, [&] {
    // The unique_ptrs own both until both exist; if building the observer throws, the view is
    // deleted and the box stays empty.
    std::unique_ptr<WebViewControl> view(factory->createWebView(x, y, width, height));
    std::unique_ptr<WebViewLuaObserver> observer(new WebViewLuaObserver(view.get(), main));
    box->view = view.release();
    box->observer = observer.release();
    return 0;
  });
  // A copy of the userdata goes into the registry, and the observer keeps its reference. This
  // keeps the value alive while the platform may report, and it is the callbacks' first argument;
  // only destroy releases it.
  lua_pushvalue(lua, -1);
  box->observer->setViewReference(luaL_ref(lua, LUA_REGISTRYINDEX));
  LuaState::guardNative(lua, [&] {
    // Set last, so any report the view sends finds the view reference already stored.
    box->view->setObserver(box->observer);
    return 0;
  });
  return 1;
}

int WebViewLuaInterface::destroy(lua_State* lua) {
  // The box is emptied first, so a second delete fails in checkBox and the later __gc does
  // nothing.
  ViewBox* box = checkBox(lua, 1);
  WebViewControl* view = box->view;
  WebViewLuaObserver* observer = box->observer;
  box->view = nullptr;
  box->observer = nullptr;
  // Both callbacks are released and set to -1, so a report arriving during deletion finds none;
  // releasing the view reference lets the userdata be collected.
  unref(lua, view->pageLoadedCallback());
  unref(lua, view->linkClickedCallback());
  view->setPageLoadedCallback(-1);
  view->setLinkClickedCallback(-1);
  if (observer) unref(lua, observer->viewReference());
  return LuaState::guardNative(lua, [&] {
    delete view;
    delete observer;
    return 0;
  });
}

// The interpreter is closing (a view that was never deleted stays referenced until then).
int WebViewLuaInterface::collect(lua_State* lua) {
  // lua_touserdata, not checkBox, so collection never raises. A live view can only be collected as
  // the interpreter closes, because until delete the registry reference keeps it.
  ViewBox* box = static_cast<ViewBox*>(lua_touserdata(lua, 1));
  if (!box || !box->view) return 0;
  WebViewControl* view = box->view;
  WebViewLuaObserver* observer = box->observer;
  box->view = nullptr;
  box->observer = nullptr;
  return LuaState::guardNative(lua, [&] {
    delete view;
    delete observer;
    return 0;
  });
}

int WebViewLuaInterface::show(lua_State* lua) {
  // checkBox runs before guardNative, so a bad argument gives a plain argument error; the platform
  // call then runs guarded.
  WebViewControl* view = checkBox(lua, 1)->view;
  return LuaState::guardNative(lua, [&] {
    view->show();
    return 0;
  });
}

int WebViewLuaInterface::hide(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  return LuaState::guardNative(lua, [&] {
    view->hide();
    return 0;
  });
}

int WebViewLuaInterface::loadPage(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  return LuaState::guardNative(lua, [&] {
    // A missing url passes the empty text.
    view->loadUrl(textArgument(lua, 2));
    return 0;
  });
}

int WebViewLuaInterface::loadLocalPage(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  return LuaState::guardNative(lua, [&] {
    view->loadLocalUrl(textArgument(lua, 2));
    return 0;
  });
}

int WebViewLuaInterface::reloadPage(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  return LuaState::guardNative(lua, [&] {
    view->reload();
    return 0;
  });
}

int WebViewLuaInterface::setOnLinkClickedCallback(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  // The getter supplies the old reference so replaceCallback can release it before the new one is
  // stored.
  view->setLinkClickedCallback(replaceCallback(lua, view->linkClickedCallback()));
  return 0;
}

int WebViewLuaInterface::setOnPageLoadedCallback(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  view->setPageLoadedCallback(replaceCallback(lua, view->pageLoadedCallback()));
  return 0;
}

int WebViewLuaInterface::allowCallsFromJavaScript(lua_State* lua) {
  ViewBox* box = checkBox(lua, 1);
  return LuaState::guardNative(lua, [&] {
    // A missing path gives the empty text, which turns calls from JavaScript off again.
    if (box->observer) box->observer->setAllowedPath(textArgument(lua, 2));
    return 0;
  });
}

int WebViewLuaInterface::executeJavaScript(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  // Owns the string executeJavaScript hands back, or null.
  std::unique_ptr<lang::String> result;
  int pushed = LuaState::guardNative(lua, [&] {
    result.reset(view->executeJavaScript(textArgument(lua, 2)));
    return 0;
  });
  // A null result becomes "", so the script always gets a string.
  if (result)
    lua_pushlstring(lua, result->c_str(), size_t(result->length()));
  else
    lua_pushstring(lua, "");
  return pushed + 1;
}

int WebViewLuaInterface::asyncExecuteJavaScript(lua_State* lua) {
  WebViewControl* view = checkBox(lua, 1)->view;
  return LuaState::guardNative(lua, [&] {
    // No result comes back to the script from this call.
    view->asyncExecuteJavaScript(textArgument(lua, 2));
    return 0;
  });
}

}  // namespace lua
