/*
 * Fails every launch: the open and can-open calls return false outright, while openSMS and
 * openEmail go through launchFailed, which also tells the delegate kept in LauncherImpl.
 */
#include <pf/Launcher.h>
#include <pf/LauncherImpl.h>

namespace pf {

Launcher::Launcher() : m_impl(new LauncherImpl) {}

Launcher::~Launcher() {}

bool Launcher::open(const lang::String&) { return false; }

bool Launcher::openURL(const lang::String&) { return false; }

bool Launcher::openProgram(const lang::String&) { return false; }

bool Launcher::canOpenProgram(const lang::String&) { return false; }

// The delegate hears of the failure synchronously, before openSMS or openEmail returns; with none
// set, the caller gets only false.
bool Launcher::launchFailed() {
  if (LauncherDelegate* delegate = m_impl->delegate()) delegate->launchCompleted(false);
  return false;
}

bool Launcher::openSMS(const lang::String&, const lang::String&, const lang::String&, const lang::String&) {
  return launchFailed();
}

bool Launcher::openEmail(const lang::String&, const lang::String&, const lang::String&) { return launchFailed(); }

bool Launcher::canOpenEmail() { return false; }

void Launcher::setDelegate(LauncherDelegate* delegate) { m_impl->setDelegate(delegate); }

}  // namespace pf
