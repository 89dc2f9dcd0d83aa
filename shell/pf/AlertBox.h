#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <pf/AlertBoxListener.h>

namespace pf {

class AlertBoxImpl;

/// A message box with buttons. The TV shows none: every box closes at once without a button.
class AlertBox : public lang::Object {
 public:
  AlertBox();
  ~AlertBox() override;

  /// Shows nothing; a listener is told at once (before show returns) that this box closed with -1. Answers
  /// -1. The int argument has no meaning on this platform.
  int show(const lang::String& title, const lang::String& message, int buttons, AlertBoxListener* listener);

 private:
  lang::Ptr<AlertBoxImpl> m_impl;
};

}  // namespace pf
