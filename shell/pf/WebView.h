#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/WebViewControl.h>
#include <pf/WebViewObserver.h>

namespace pf {

class WebViewImpl;

/// An embedded web view. This platform has none: isWebViewSupported() is false, nothing is shown or
/// loaded, and every load is reported to the observer at once as failed. The view implements the
/// interface through which the web-view script module drives it (lua::WebViewControl), including the two
/// callback references that module keeps in it (both -1 at first).
class WebView : public lang::Object, public lua::WebViewControl {
 public:
  /// False on this platform.
  static bool isWebViewSupported();

  /// A view at the position and of the size given, which this platform does not use; no observer.
  WebView(int x, int y, int width, int height);
  /// The observer is not deleted.
  ~WebView() override;

  /// A non-null observer becomes the observer, with this view as its view; null keeps the earlier one.
  void setObserver(WebViewObserver* observer) override;
  WebViewObserver* getObserver() override;
  /// Nothing on this platform.
  void show() override;
  void hide() override;
  /// Load nothing; with an observer set, each reports at once (before returning) a failed load with the
  /// empty url.
  void loadUrl(lang::String const& url) override;
  void loadLocalUrl(lang::String const& path) override;
  void reload() override;
  /// Always null here.
  lang::String* executeJavaScript(lang::String script) override;
  /// Nothing on this platform.
  void asyncExecuteJavaScript(lang::String script) override;

 private:
  lang::Ptr<WebViewImpl> m_impl;

  void reportFailedLoad();
};

}  // namespace pf
