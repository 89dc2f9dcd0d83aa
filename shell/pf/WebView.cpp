/*
 * Runs a web view with nothing behind it: the impl only stores the observer, show and hide do
 * nothing, and every load reports a failure through reportFailedLoad.
 */
#include <pf/WebView.h>
#include <pf/WebViewImpl.h>

namespace pf {

bool WebView::isWebViewSupported() { return false; }

WebView::WebView(int, int, int, int) : m_impl(new WebViewImpl) {}

WebView::~WebView() {}

void WebView::setObserver(WebViewObserver* observer) {
  // A null observer is ignored so the earlier one stays; otherwise the new observer learns its
  // view here.
  if (!observer) return;
  m_impl->setObserver(observer);
  observer->setView(this);
}

WebViewObserver* WebView::getObserver() { return m_impl->observer(); }

void WebView::show() {}

void WebView::hide() {}

void WebView::reportFailedLoad() {
  WebViewObserver* observer = m_impl->observer();
  // The view passed back is the observer's own, which setObserver pointed at this WebView.
  if (observer) observer->onUrlLoadCompleted(false, lang::String(), observer->view());
}

void WebView::loadUrl(lang::String const&) { reportFailedLoad(); }

void WebView::loadLocalUrl(lang::String const&) { reportFailedLoad(); }

void WebView::reload() { reportFailedLoad(); }

lang::String* WebView::executeJavaScript(lang::String) { return nullptr; }

void WebView::asyncExecuteJavaScript(lang::String) {}

}  // namespace pf
