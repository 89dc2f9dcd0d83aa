/*
 * Creates stub web views for the script module; the caller owns and deletes each one returned.
 */
#include <pf/WebView.h>
#include <pf/WebViewFactory.h>

namespace pf {

bool WebViewFactory::isWebViewSupported() const { return WebView::isWebViewSupported(); }

lua::WebViewControl* WebViewFactory::createWebView(int x, int y, int width, int height) {
  return new WebView(x, y, width, height);
}

}  // namespace pf
