// This platform's web view: a stub that shows and loads nothing and reports every load as failed, and the
// web-view script module, which therefore stays unregistered.
#include <lua/WebViewLuaInterface.h>
#include <pf/WebView.h>
#include <pf/WebViewFactory.h>
#include <scripting/LuaStateTesting.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingObserver : public pf::WebViewObserver {
 public:
  std::vector<std::string> events;
  void onUrlLoadCompleted(bool success, lang::String const& url, lua::WebViewControl* view) override {
    events.push_back(std::string(success ? "ok " : "failed ") + "'" + url.c_str() + "' " +
                     (view == this->view() ? "own view" : "other view"));
  }
  int onLinkClicked(lang::String const&, lua::WebViewControl*) override { return 1; }
  void callLuaFunction(lang::String const&) override {}
};

TEST(WebViewPlatform, StubAnswers) {
  EXPECT_FALSE(pf::WebView::isWebViewSupported());
  pf::WebViewFactory factory;
  EXPECT_FALSE(factory.isWebViewSupported());

  std::unique_ptr<lua::WebViewControl> made(factory.createWebView(0, 0, 640, 480));
  pf::WebView* view = dynamic_cast<pf::WebView*>(made.get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->pageLoadedCallback(), -1);
  EXPECT_EQ(view->linkClickedCallback(), -1);
  EXPECT_EQ(view->getObserver(), nullptr);

  // Without an observer nothing happens.
  view->loadUrl("http://example.org/");
  view->show();
  view->hide();

  RecordingObserver observer;
  view->setObserver(&observer);
  EXPECT_EQ(view->getObserver(), &observer);
  EXPECT_EQ(observer.view(), view);
  view->setObserver(nullptr);  // keeps the observer
  EXPECT_EQ(view->getObserver(), &observer);

  view->loadUrl("http://example.org/");
  EXPECT_EQ(observer.events.size(), 1u);  // reported before loadUrl returned
  view->loadLocalUrl("help.html");
  view->reload();
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"failed '' own view", "failed '' own view", "failed '' own view"}));
  EXPECT_EQ(view->executeJavaScript("1+1"), nullptr);
  view->asyncExecuteJavaScript("go()");
  EXPECT_EQ(observer.events.size(), 3u);
}

TEST(WebViewPlatform, ScriptModuleStaysUnregistered) {
  lua::LuaState state;
  pf::WebViewFactory factory;
  lua::WebViewLuaInterface module(nullptr, &state, &factory);
  EXPECT_FALSE(module.isRegistered());
  luatest::run(state, "webView = type(WebView)");
  EXPECT_EQ(luatest::global(state, "webView"), "nil");
  lua_State* L = state.interpreter();
  lua_getfield(L, LUA_REGISTRYINDEX, lua::WebViewLuaInterface::s_metaTableName);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  // No metatable for light userdata, such as the address the module's own table keeps at key 0.
  module.pushMember(0);
  EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
  EXPECT_EQ(lua_getmetatable(L, -1), 0);
  lua_settop(L, 0);
}

}  // namespace
