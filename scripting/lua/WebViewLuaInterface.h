#pragma once

#include <lua/LuaObject.h>

struct lua_State;

namespace framework {
class App;
}

namespace lua {

class LuaState;
class WebViewFactory;

/// The scripts' module "WebView": platform web views that scripts open, fill with pages, react to (page
/// loads, link clicks) and exchange calls with. It registers itself in the interpreter only where the
/// platform has web views; elsewhere scripts find no "WebView" table.
///
/// Script face: WebView.new(x, y, width, height) makes a view; the view's methods are delete, show, hide,
/// loadPage(url), loadLocalPage(path), reloadPage, setOnPageLoadedCallback(fn), setOnLinkClickedCallback(fn),
/// allowCallsFromJavaScript(path), executeJavaScript(code) and asyncExecuteJavaScript(code); the constants
/// WebView.DONT_LOAD_PAGE, LOAD_PAGE_INTO_WEBVIEW and LOAD_PAGE_INTO_EXTERNAL_BROWSER ("0", "1", "2") are
/// the answers of a link-clicked callback. A view is a full userdata with the metatable named
/// s_metaTableName; any other value, and a view after delete, is refused with an argument error. A view that
/// the scripts never delete goes when the interpreter closes.
class WebViewLuaInterface : public LuaObject {
 public:
  /// The application given to the last module made; kept, not used.
  static framework::App* s_app;
  /// The module object alive, if any.
  static WebViewLuaInterface* s_instance;
  /// "WebView".
  static char const* const s_tableName;
  /// "tarvik.webview".
  static char const* const s_metaTableName;

  /// Registers the module in the state's interpreter (once per interpreter) when the factory reports web
  /// views as supported; without a factory they count as unsupported. The factory must outlive this object.
  WebViewLuaInterface(framework::App* app, LuaState* state, WebViewFactory* factory = nullptr);
  /// Lets go of the factory; the registration stays in the interpreter, where WebView.new then fails.
  ~WebViewLuaInterface() override;

  /// Whether this object found web views supported and registered (or found registered) the module.
  bool isRegistered() const { return m_registered; }

  static int create(lua_State* lua);
  static int destroy(lua_State* lua);
  static int show(lua_State* lua);
  static int hide(lua_State* lua);
  static int loadPage(lua_State* lua);
  static int loadLocalPage(lua_State* lua);
  static int reloadPage(lua_State* lua);
  static int setOnLinkClickedCallback(lua_State* lua);
  static int setOnPageLoadedCallback(lua_State* lua);
  static int allowCallsFromJavaScript(lua_State* lua);
  static int executeJavaScript(lua_State* lua);
  static int asyncExecuteJavaScript(lua_State* lua);

  WebViewLuaInterface(WebViewLuaInterface const&) = delete;
  WebViewLuaInterface& operator=(WebViewLuaInterface const&) = delete;

 private:
  LuaState* m_state;
  WebViewFactory* m_factory;
  bool m_registered;

  static int collect(lua_State* lua);
};

}  // namespace lua
