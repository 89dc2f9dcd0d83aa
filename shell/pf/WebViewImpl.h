#pragma once

#include <lang/Object.h>
#include <pf/WebViewObserver.h>

namespace pf {

/// The platform side of pf::WebView; on this platform it only keeps the observer.
class WebViewImpl : public lang::Object {
 public:
  WebViewImpl();
  ~WebViewImpl() override;

  WebViewObserver* observer() const { return m_observer; }
  void setObserver(WebViewObserver* observer) { m_observer = observer; }

 private:
  WebViewObserver* m_observer;
};

}  // namespace pf
