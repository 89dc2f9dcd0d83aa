#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <pf/LauncherDelegate.h>

namespace pf {

class LauncherImpl;

/// Opens files, URLs, programs, messages and mail with the device's programs. The TV runs no other program:
/// every launch fails.
class Launcher : public lang::Object {
 public:
  Launcher();
  ~Launcher() override;

  /// False.
  bool open(const lang::String& path);
  /// False.
  bool openURL(const lang::String& url);
  /// False.
  bool openProgram(const lang::String& program);
  /// False.
  bool canOpenProgram(const lang::String& program);
  /// Tells the delegate (when set) that the launch failed; answers false.
  bool openSMS(const lang::String& recipient, const lang::String& text, const lang::String& subject,
               const lang::String& attachment);
  /// Tells the delegate (when set) that the launch failed; answers false.
  bool openEmail(const lang::String& recipient, const lang::String& subject, const lang::String& body);
  /// False.
  bool canOpenEmail();
  /// The delegate told about openSMS and openEmail; not owned, it must stay alive while set.
  void setDelegate(LauncherDelegate* delegate);

 private:
  lang::Ptr<LauncherImpl> m_impl;

  bool launchFailed();
};

}  // namespace pf
