#pragma once

#include <lang/String.h>

namespace lua {

class WebViewObserver;

/// A platform web view as the web-view script module drives it. The platform shell implements it
/// (pf::WebView); the scripting bridge, which sits below the shell, knows only this interface. Deleting a
/// view through it is allowed.
///
/// The two callback references belong to the script module: registry references of the script functions
/// to call on page loads and link clicks, -1 for none.
class WebViewControl {
 public:
  WebViewControl() : m_pageLoadedCallback(-1), m_linkClickedCallback(-1) {}
  virtual ~WebViewControl() {}

  /// Makes a non-null observer the view's observer and the view its view; null changes nothing. The
  /// observer is not owned.
  virtual void setObserver(WebViewObserver* observer) = 0;
  /// The observer, or null.
  virtual WebViewObserver* getObserver() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void loadUrl(lang::String const& url) = 0;
  /// Loads a page of the application's own files.
  virtual void loadLocalUrl(lang::String const& path) = 0;
  virtual void reload() = 0;
  /// Runs the script in the page; the result text is the caller's to delete, null when there is none.
  virtual lang::String* executeJavaScript(lang::String script) = 0;
  /// Runs the script in the page without waiting for a result.
  virtual void asyncExecuteJavaScript(lang::String script) = 0;

  int pageLoadedCallback() const { return m_pageLoadedCallback; }
  void setPageLoadedCallback(int reference) { m_pageLoadedCallback = reference; }
  int linkClickedCallback() const { return m_linkClickedCallback; }
  void setLinkClickedCallback(int reference) { m_linkClickedCallback = reference; }

  WebViewControl(WebViewControl const&) = delete;
  WebViewControl& operator=(WebViewControl const&) = delete;

 private:
  int m_pageLoadedCallback;
  int m_linkClickedCallback;
};

}  // namespace lua
