/*
 * Lock guard bodies: lock when built, unlock then drop the reference when destroyed.
 */
#include <gr/ContextObject.h>

namespace gr {

ContextObject::Lock::Lock(ContextObject* obj, LockType type) : m_obj(obj) {
  if (m_obj) m_obj->lock(type);
}

ContextObject::Lock::~Lock() {
  if (m_obj) {
    m_obj->unlock();
    m_obj = nullptr;
  }
}

}  // namespace gr
