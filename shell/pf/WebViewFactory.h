#pragma once

#include <lua/WebViewFactory.h>

namespace pf {

/// Hands this platform's web views (pf::WebView) to the web-view script module: the game passes one to
/// lua::WebViewLuaInterface. It reports what pf::WebView::isWebViewSupported() reports.
class WebViewFactory : public lua::WebViewFactory {
 public:
  bool isWebViewSupported() const override;
  /// A new pf::WebView; the caller deletes it.
  lua::WebViewControl* createWebView(int x, int y, int width, int height) override;
};

}  // namespace pf
