// The web-view script module driven by scripts over a recording stand-in for a platform that has web
// views, and its registration only where web views are supported.
#include <lua/WebViewControl.h>
#include <lua/WebViewFactory.h>
#include <lua/WebViewLuaInterface.h>
#include <lua/WebViewLuaObserver.h>
#include <scripting/LuaStateTesting.h>

#include <memory>
#include <string>
#include <vector>

using lua::LuaState;
using lua::WebViewLuaInterface;
using lua::WebViewLuaObserver;
using luatest::global;
using luatest::run;

namespace {

// These are shared by every RecordingView and the fixture. SetUp clears them and TearDown requires
// the live count to be back at zero.
std::vector<std::string> g_log;
int g_alive = 0;

/// A web view that records what it is asked and reports loads as a real one would.
class RecordingView : public lua::WebViewControl {
 public:
  RecordingView(int x, int y, int w, int h) {
    ++g_alive;
    g_log.push_back("new " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                    std::to_string(h));
  }
  ~RecordingView() override {
    --g_alive;
    g_log.push_back("deleted");
  }
  // A null observer is ignored and the earlier one is kept. setView links the observer back, so
  // observer->view() returns this view.
  void setObserver(lua::WebViewObserver* o) override {
    if (!o) return;
    observer = o;
    o->setView(this);
  }
  lua::WebViewObserver* getObserver() override { return observer; }
  void show() override { g_log.push_back("show"); }
  void hide() override { g_log.push_back("hide"); }
  // The load is reported at once with success, so the script's page-loaded callback runs inside
  // the script's own loadPage call.
  void loadUrl(lang::String const& url) override {
    g_log.push_back(std::string("load ") + url.c_str());
    if (observer) observer->onUrlLoadCompleted(true, url, this);
  }
  // A local load is reported as failed, which the script sees as ok == false.
  void loadLocalUrl(lang::String const& path) override {
    g_log.push_back(std::string("local ") + path.c_str());
    if (observer) observer->onUrlLoadCompleted(false, path, this);
  }
  void reload() override { g_log.push_back("reload"); }
  // "nothing" yields no result, which the script receives as an empty string. Any other script
  // yields a newly allocated text.
  lang::String* executeJavaScript(lang::String script) override {
    if (script == "nothing") return nullptr;
    return new lang::String(lang::String("result of ") + script);
  }
  void asyncExecuteJavaScript(lang::String script) override { g_log.push_back(std::string("async ") + script.c_str()); }

  // This field is public so tests can reach the observer through the factory's last view.
  lua::WebViewObserver* observer = nullptr;
};

class RecordingFactory : public lua::WebViewFactory {
 public:
  explicit RecordingFactory(bool supported) : m_supported(supported) {}
  bool isWebViewSupported() const override { return m_supported; }
  // last always holds the view made most recently. The factory never deletes it.
  lua::WebViewControl* createWebView(int x, int y, int w, int h) override {
    last = new RecordingView(x, y, w, h);
    return last;
  }
  RecordingView* last = nullptr;

 private:
  bool m_supported;
};

bool registryHas(LuaState& state, char const* key) {
  lua_State* L = state.interpreter();
  // lua_getfield pushes the value, and the pop below leaves the stack as it was.
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return present;
}

/// Whether a light userdata (any one: they share one metatable) has a metatable.
bool lightUserDataHasMetatable(LuaState& state) {
  lua_State* L = state.interpreter();
  int x = 0;
  // A local's address is enough, since the result is the same for any light userdata.
  lua_pushlightuserdata(L, &x);
  bool has = lua_getmetatable(L, -1) != 0;
  // This empties the whole stack, so callers must not have values on it that they still need.
  lua_settop(L, 0);
  return has;
}

class WebViewModule : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_alive = 0;
  }
  // A view that outlives its test would leave g_alive above zero here.
  void TearDown() override { EXPECT_EQ(g_alive, 0) << "views left behind"; }
};

TEST_F(WebViewModule, RegisteredOnlyWhereWebViewsAreSupported) {
  RecordingFactory unsupported(false);
  // Both a missing factory and one that reports no support must leave every trace of the module
  // out: no global, no registry metatable and no metatable on light userdata.
  for (lua::WebViewFactory* factory :
       {static_cast<lua::WebViewFactory*>(nullptr), static_cast<lua::WebViewFactory*>(&unsupported)}) {
    LuaState state;
    {
      WebViewLuaInterface module(nullptr, &state, factory);
      EXPECT_FALSE(module.isRegistered());
      EXPECT_EQ(global(state, "WebView"), "nil");
      EXPECT_FALSE(registryHas(state, WebViewLuaInterface::s_metaTableName));
      EXPECT_FALSE(lightUserDataHasMetatable(state));
    }
  }

  RecordingFactory supported(true);
  LuaState state;
  LuaState second;
  WebViewLuaInterface module(nullptr, &state, &supported);
  // A second module on an interpreter that already has the module adds nothing to it.
  WebViewLuaInterface again(nullptr, &state, &supported);  // the interpreter has it already
  WebViewLuaInterface other(nullptr, &second, &supported);
  EXPECT_TRUE(module.isRegistered());
  // s_instance follows the module constructed last.
  EXPECT_EQ(WebViewLuaInterface::s_instance, &other);
  for (LuaState* s : {&state, &second}) {
    EXPECT_EQ(global(*s, "WebView"), "table");
    EXPECT_TRUE(registryHas(*s, "tarvik.webview"));
    // Views are values of their own: other light userdata, such as a bound object's address, stay bare.
    EXPECT_FALSE(lightUserDataHasMetatable(*s));
  }
  run(state,
      "consts = WebView.DONT_LOAD_PAGE .. WebView.LOAD_PAGE_INTO_WEBVIEW .. WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER");
  // The three constants are 0, 1 and 2, in that order.
  EXPECT_EQ(global(state, "consts"), "012");
}

TEST_F(WebViewModule, ScriptsDriveAView) {
  RecordingFactory factory(true);
  LuaState state;
  WebViewLuaInterface module(nullptr, &state, &factory);
  run(state,
      "v = WebView.new(10, 20, 300, 200)\n"
      "kind = type(v)\n"
      "loads = ''\n"
      "v:setOnPageLoadedCallback(function(view, ok, url)\n"
      "  loads = loads .. tostring(view == v) .. ',' .. tostring(ok) .. ',' .. url .. ';'\n"
      "end)\n"
      "v:show()\n"
      "v:loadPage('http://a/b')\n"
      "v:loadLocalPage('help.html')\n"
      "v:reloadPage()\n"
      "v:hide()\n"
      "r1 = v:executeJavaScript('1+1')\n"
      "r2 = v:executeJavaScript('nothing')\n"
      "v:asyncExecuteJavaScript('go()')\n"
      "v:loadPage()\n"
      "v:delete()\n");
  EXPECT_EQ(global(state, "kind"), "userdata");
  // loadPage with no argument loads an empty url, and delete ends the log.
  EXPECT_EQ(g_log, (std::vector<std::string>{"new 10 20 300 200", "show", "load http://a/b", "local help.html",
                                             "reload", "hide", "async go()", "load ", "deleted"}));
  // The three reports are the remote load (true), the local load (false) and the empty url (true).
  // Each reports a view equal to v.
  EXPECT_EQ(global(state, "loads"), "true,true,http://a/b;true,false,help.html;true,true,;");
  EXPECT_EQ(global(state, "r1"), "result of 1+1");
  EXPECT_EQ(global(state, "r2"), "");
  // Neither the calls nor the callbacks they run leave values on the stack.
  EXPECT_EQ(state.top(), 0);
}

TEST_F(WebViewModule, WrongValuesAndDeletedViewsAreRefused) {
  RecordingFactory factory(true);
  LuaState state;
  WebViewLuaInterface module(nullptr, &state, &factory);
  // methods is the views' metatable, so its functions can be called with a self that is not a
  // view.
  run(state, "v = WebView.new(0, 0, 1, 1)\nmethods = getmetatable(v)");
  struct Case {
    char const* chunk;
    char const* message;
  } cases[] = {
      {"methods.show(42)", "bad argument #1 to 'show' (tarvik.webview expected, got number)"},
      {"methods.loadPage({}, 'x')", "bad argument #1 to 'loadPage' (tarvik.webview expected, got table)"},
      {"methods.hide(io.stdout)", "bad argument #1 to 'hide' (tarvik.webview expected, got userdata)"},
      {"v:delete() v:show()", "calling 'show' on bad self (web view has been deleted)"},
      {"v:delete()", "calling 'delete' on bad self (web view has been deleted)"},
  };
  for (auto const& c : cases) {
    std::string message = luatest::luaError([&] { run(state, c.chunk); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.chunk << "\n" << message;
  }
  // The first delete in the cases removed the only view.
  EXPECT_EQ(g_alive, 0);
}

TEST_F(WebViewModule, LinkClickAnswers) {
  RecordingFactory factory(true);
  LuaState state;
  WebViewLuaInterface module(nullptr, &state, &factory);
  run(state, "v = WebView.new(0, 0, 1, 1)");
  lua::WebViewObserver* observer = factory.last->observer;
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(observer->view(), factory.last);
  // With no callback set, the answer is 1.
  EXPECT_EQ(observer->onLinkClicked("http://x/", factory.last), 1);  // no callback

  struct Case {
    char const* answer;
    int result;
  } cases[] = {
      {"return WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER", 2},
      {"return WebView.DONT_LOAD_PAGE", 0},
      {"return 1", 1},
      {"return nil", 0},
      {"return 7", 1},
      {"return -1", 1},
      {"error('broken callback')", 1},
  };
  for (auto const& c : cases) {
    // seen is set before the answer runs, so even the failing callback records the url it was
    // given.
    run(state, std::string("v:setOnLinkClickedCallback(function(view, url) seen = (view == v) and url; ") + c.answer +
                   " end)");
    EXPECT_EQ(observer->onLinkClicked("http://x/", factory.last), c.result) << c.answer;
    EXPECT_EQ(global(state, "seen"), "http://x/") << c.answer;
    EXPECT_EQ(state.top(), 0);
  }
  // Long urls reach the link callback cut to 150 bytes, the page-loaded callback whole.
  std::string url = "http://host/" + std::string(300, 'p');
  run(state,
      "v:setOnLinkClickedCallback(function(view, url) linkLength = #url return 1 end)\n"
      "v:setOnPageLoadedCallback(function(view, ok, url) pageLength = #url end)");
  observer->onLinkClicked(url.c_str(), factory.last);
  run(state, "v:loadPage(string.rep('q', 300))");
  EXPECT_EQ(global(state, "linkLength"), "150");
  EXPECT_EQ(global(state, "pageLength"), "300");

  // Without a callback again: 1.
  run(state, "v:setOnLinkClickedCallback(nil)");
  // -1 reports that no link callback is held.
  EXPECT_EQ(factory.last->linkClickedCallback(), -1);
  EXPECT_EQ(observer->onLinkClicked("http://x/", factory.last), 1);
  run(state, "v:delete()");
}

// A callback may delete its own view, and with it the view's observer, before it fails or answers.
TEST_F(WebViewModule, CallbacksMayDeleteTheirView) {
  RecordingFactory factory(true);
  LuaState state;
  WebViewLuaInterface module(nullptr, &state, &factory);
  run(state,
      "v = WebView.new(0, 0, 1, 1)\n"
      "v:setOnPageLoadedCallback(function(view) view:delete() error('failed after delete') end)\n"
      "v:loadPage('http://x/')\n");
  EXPECT_EQ(g_alive, 0);
  run(state,
      "v = WebView.new(0, 0, 1, 1)\n"
      "v:setOnLinkClickedCallback(function(view) view:delete() return WebView.DONT_LOAD_PAGE end)\n");
  // The answer given before the callback returns still reaches the caller, even though the view
  // was deleted inside the callback.
  EXPECT_EQ(factory.last->observer->onLinkClicked("http://x/", factory.last), 0);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(state.top(), 0);
}

TEST_F(WebViewModule, ReplacedAndDeletedCallbacksAreLetGo) {
  RecordingFactory factory(true);
  LuaState state;
  WebViewLuaInterface module(nullptr, &state, &factory);
  auto countAfterCollection = [&] {
    // The table's keys are weak, so after two full collections it counts only the functions
    // something else still holds.
    run(state, "collectgarbage() collectgarbage() n = 0 for _ in pairs(weak) do n = n + 1 end");
    return global(state, "n");
  };
  run(state,
      "weak = setmetatable({}, {__mode = 'k'})\n"
      "v = WebView.new(0, 0, 1, 1)\n"
      "do\n"
      "  local f1, f2, f3 = function() end, function() end, function() end\n"
      "  weak[f1], weak[f2], weak[f3] = 1, 2, 3\n"
      "  v:setOnPageLoadedCallback(f1)\n"
      "  v:setOnPageLoadedCallback(f2)\n"
      "  v:setOnPageLoadedCallback(f3)\n"
      "  local g = function() end\n"
      "  weak[g] = 4\n"
      "  v:setOnLinkClickedCallback(g)\n"
      "end");
  EXPECT_EQ(countAfterCollection(), "2");  // the last page-loaded function and the link function
  run(state, "v:delete()");
  // Deleting the view lets go of both callbacks it still held.
  EXPECT_EQ(countAfterCollection(), "0");
  run(state, "v = nil");
  // Clearing the script's variable after delete adds no log entry.
  EXPECT_EQ(g_log.back(), "deleted");
}

TEST_F(WebViewModule, CallsFromJavaScript) {
  RecordingFactory factory(true);
  LuaState state;
  WebViewLuaInterface module(nullptr, &state, &factory);
  run(state,
      "game = {web = {}}\n"
      "calls = ''\n"
      "function game.web.ping(...)\n"
      "  local parts = {}\n"
      "  for i = 1, select('#', ...) do local a = select(i, ...) parts[i] = type(a) .. ':' .. tostring(a) end\n"
      "  calls = calls .. '(' .. table.concat(parts, ',') .. ')'\n"
      "end\n"
      "function game.web.fail() error('failing') end\n"
      "function top(x) calls = calls .. 'top' .. x end\n"
      "v = WebView.new(0, 0, 1, 1)");
  lua::WebViewObserver* observer = factory.last->observer;
  // Each call allows the given path, then passes each text to the observer as JavaScript would,
  // and returns what the Lua functions recorded.
  auto calls = [&](char const* path, std::vector<char const*> texts) {
    run(state, std::string("calls = '' v:allowCallsFromJavaScript('") + path + "')");
    for (char const* text : texts) observer->callLuaFunction(text);
    EXPECT_EQ(state.top(), 0);
    return global(state, "calls");
  };
  EXPECT_EQ(calls("game.web", {"ping('a', 2)"}), "(string:a,number:2)");
  // Trailing text, a missing name, an unclosed or missing argument list, an empty text and a
  // reversed pair of brackets all produce no call.
  EXPECT_EQ(calls("game.web", {"ping('a', 2) x", "(1)", "ping(1", "ping", "", "ping)("}), "");
  // An empty argument is passed as the number 0: "( )" gives one such argument, and the gap in
  // "1,,2" gives another.
  EXPECT_EQ(calls("game.web", {"ping()", "ping( )", "ping(1,,2)"}), "()(number:0)(number:1,number:0,number:2)");
  // Both quote kinds delimit a string, and -2.5e1 arrives as -25. A doubled quote stays as two
  // quotes.
  EXPECT_EQ(calls("game.web", {"ping(\"x y\", -2.5e1, 'it''s')"}), "(string:x y,number:-25,string:it''s)");
  EXPECT_EQ(calls("game.web", {"ping('a,b')"}), "(string:a,number:0)");  // split at the comma
  // Errors are only logged: a missing function, a failing one, a path through a missing table.
  EXPECT_EQ(calls("game.web", {"missing(1)", "fail()", "ping(3)"}), "(number:3)");
  EXPECT_EQ(calls("game.nothere.deeper", {"ping(1)"}), "");
  // The global calls holds a string, so this path leads to no table.
  EXPECT_EQ(calls("calls", {"ping(1)"}), "");  // a string is no table
  // Empty elements of the path are passed over; an empty path forbids every call.
  EXPECT_EQ(calls(".game..web", {"ping(4)"}), "(number:4)");
  EXPECT_EQ(calls(".", {"top(5)"}), "top5");
  EXPECT_EQ(calls("", {"top(5)", "ping(1)"}), "");
  run(state, "v:delete()");
}

TEST_F(WebViewModule, ParsingCallTexts) {
  struct Case {
    char const* text;
    bool valid;
    char const* name;
    std::vector<std::string> args;
    std::vector<bool> numeric;
  } cases[] = {
      {"ping('a', 2)", true, "ping", {"a", "2"}, {false, true}},
      {"f()", true, "f", {}, {}},
      {"f( )", true, "f", {""}, {true}},
      {"f(1,,2)", true, "f", {"1", "", "2"}, {true, true, true}},
      {"f(\"q\")", true, "f", {"q"}, {false}},
      {"f(')", true, "f", {""}, {false}},
      {"f(x')", true, "f", {"x"}, {true}},
      {" f(1)", true, " f", {"1"}, {true}},
      {"f(1) ", false, "", {}, {}},
      {"(1)", false, "", {}, {}},
      {"f(1)(2)", false, "", {}, {}},
      {"f", false, "", {}, {}},
      {"", false, "", {}, {}},
  };
  for (auto const& c : cases) {
    // parseCall is a static function and needs no interpreter.
    WebViewLuaObserver::CallDescription d = WebViewLuaObserver::parseCall(c.text);
    EXPECT_EQ(d.valid, c.valid) << c.text;
    if (!c.valid) continue;
    // The name keeps a leading space, as the case " f(1)" shows. Only trailing text makes a call
    // invalid.
    EXPECT_EQ(d.name, c.name) << c.text;
    std::vector<std::string> args;
    std::vector<bool> numeric;
    for (int i = 0; i < d.args.size(); ++i) {
      args.push_back(d.args[i].c_str());
      numeric.push_back(d.numeric[i]);
    }
    EXPECT_EQ(args, c.args) << c.text;
    EXPECT_EQ(numeric, c.numeric) << c.text;
  }
}

TEST_F(WebViewModule, ViewsGoWithTheInterpreter) {
  RecordingFactory factory(true);
  auto state = std::make_unique<LuaState>();
  // The module is destroyed before the interpreter, so its effect on views that already exist can
  // be seen separately.
  auto module = std::make_unique<WebViewLuaInterface>(nullptr, state.get(), &factory);
  run(*state, "kept = WebView.new(1, 2, 3, 4) WebView.new(5, 6, 7, 8)");
  // The second view has no script reference, but no collection has run, so it is still alive.
  EXPECT_EQ(g_alive, 2);
  module.reset();
  EXPECT_EQ(WebViewLuaInterface::s_instance, nullptr);
  // Without the module object the interpreter keeps the table, but makes no views.
  std::string message = luatest::luaError([&] { run(*state, "WebView.new(0, 0, 1, 1)"); });
  EXPECT_NE(message.find("WebView is not available"), std::string::npos) << message;
  // Closing the interpreter deletes every view it still held, referenced or not.
  state.reset();
  EXPECT_EQ(g_alive, 0);
}

}  // namespace
