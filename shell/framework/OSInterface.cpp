/*
 * Defines the interface's out-of-line virtual destructor, which does nothing.
 */
#include <framework/OSInterface.h>

namespace framework {

OSInterface::~OSInterface() {}

}  // namespace framework
