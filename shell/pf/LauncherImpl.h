#pragma once

#include <lang/Object.h>
#include <pf/LauncherDelegate.h>

namespace pf {

/// The platform side of pf::Launcher; on the TV it only keeps the delegate.
class LauncherImpl : public lang::Object {
 public:
  LauncherImpl();
  ~LauncherImpl() override;

  /// The delegate, not owned; null when none is set.
  LauncherDelegate* delegate() const { return m_delegate; }
  void setDelegate(LauncherDelegate* delegate) { m_delegate = delegate; }

 private:
  LauncherDelegate* m_delegate;
};

}  // namespace pf
