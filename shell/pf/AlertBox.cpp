/*
 * Shows no alert box: show tells any listener the box closed with -1 before returning, then
 * returns -1.
 */
#include <pf/AlertBox.h>
#include <pf/AlertBoxImpl.h>

namespace pf {

AlertBox::AlertBox() : m_impl(new AlertBoxImpl) {}

AlertBox::~AlertBox() {}

int AlertBox::show(const lang::String&, const lang::String&, int, AlertBoxListener* listener) {
  if (listener) listener->alertBoxClosed(this, -1);
  return -1;
}

}  // namespace pf
