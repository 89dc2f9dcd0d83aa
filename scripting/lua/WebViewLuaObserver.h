#pragma once

#include <lang/Array.h>
#include <lang/String.h>
#include <lua/WebViewObserver.h>

struct lua_State;

namespace lua {

/// The observer the web-view script module gives each view it makes: it turns the view's reports into calls
/// of the script functions registered for them, under protected calls whose errors are only logged
/// ("WebView Lua: ..."), so that nothing reaches the page or the platform.
class WebViewLuaObserver : public WebViewObserver {
 public:
  /// A call from JavaScript, parsed: the function name and the arguments, each a text or a number.
  struct CallDescription {
    bool valid = false;
    lang::String name;
    lang::Array<lang::String> args;
    lang::Array<bool> numeric;
  };

  /// Longest url passed to a link-clicked callback, in bytes.
  static constexpr int MAX_LINK_LENGTH = 150;

  /// Observes the view for the interpreter (its main state).
  WebViewLuaObserver(WebViewControl* view, lua_State* lua);
  ~WebViewLuaObserver() override;

  /// Calls the page-loaded callback, if any, with (view, success, url).
  void onUrlLoadCompleted(bool success, lang::String const& url, WebViewControl* view) override;
  /// Calls the link-clicked callback with (view, the url's first MAX_LINK_LENGTH bytes) and returns its
  /// answer 0, 1 or 2; 1 without a callback, on an error or for any other answer.
  int onLinkClicked(lang::String const& url, WebViewControl* view) override;
  /// Runs a call text such as "ping('a', 2)" on the function of that name in the table the allowed path
  /// names ("game.web": the global table game's table web); nothing happens while the path is empty or
  /// when the text is no valid call.
  void callLuaFunction(lang::String const& call) override;

  /// Parses "name(arg, ...)": the text before the first '(' is the name, the first ')' after it must end
  /// the text, the arguments are split at every ',' and trimmed; one that starts with a quote is a text
  /// (the quote and a quote at its end dropped), any other a number.
  static CallDescription parseCall(lang::String const& call);

  lang::String const& allowedPath() const { return m_allowedPath; }
  /// "" forbids all calls from JavaScript.
  void setAllowedPath(lang::String const& path) { m_allowedPath = path; }
  /// The registry reference of the view's script value, which the callbacks get as their first argument.
  int viewReference() const { return m_viewReference; }
  void setViewReference(int reference) { m_viewReference = reference; }

 private:
  WebViewControl* m_view;
  lua_State* m_lua;
  lang::String m_allowedPath;
  int m_viewReference;

  void pushView();
  static void logError(lua_State* lua);
  static int runCall(lua_State* lua);
};

}  // namespace lua
