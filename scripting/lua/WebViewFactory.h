#pragma once

namespace lua {

class WebViewControl;

/// Where the web-view script module gets its platform web views: the platform shell implements it
/// (pf::WebViewFactory) and the game hands it to lua::WebViewLuaInterface.
class WebViewFactory {
 public:
  virtual ~WebViewFactory() {}

  /// Whether the platform has web views at all; the module registers itself only when it has.
  virtual bool isWebViewSupported() const = 0;
  /// A new view at the position and of the size given; the caller deletes it.
  virtual WebViewControl* createWebView(int x, int y, int width, int height) = 0;
};

}  // namespace lua
