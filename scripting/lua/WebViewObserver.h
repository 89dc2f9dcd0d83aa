#pragma once

#include <lang/String.h>

namespace lua {

class WebViewControl;

/// What a platform web view reports back: page loads, link clicks and calls from the page's JavaScript.
/// The platform's web view calls it on the host's thread; the web-view script module implements it
/// (lua::WebViewLuaObserver). The platform shell knows it as pf::WebViewObserver.
class WebViewObserver {
 public:
  WebViewObserver() : m_view(nullptr) {}
  virtual ~WebViewObserver() {}

  /// A page load has ended, successfully or not.
  virtual void onUrlLoadCompleted(bool success, lang::String const& url, WebViewControl* view) = 0;
  /// A link was clicked: 0 not to load the page, 1 to load it into the view, 2 to open it in the external
  /// browser.
  virtual int onLinkClicked(lang::String const& url, WebViewControl* view) = 0;
  /// The page's JavaScript asks for a script function to be called; the text is the call, such as
  /// "ping('a', 2)".
  virtual void callLuaFunction(lang::String const& call) = 0;

  /// The view observed; set by the view's setObserver().
  WebViewControl* view() const { return m_view; }
  void setView(WebViewControl* view) { m_view = view; }

 private:
  WebViewControl* m_view;
};

}  // namespace lua
