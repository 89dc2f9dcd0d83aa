#pragma once

#include <lang/Object.h>

#include <cstddef>

namespace lang {

/// Intrusive smart pointer over a lang::Object: holds one count of the object it points to.
/// Assignment takes the new reference before releasing the old one, so self-assignment is safe.
template <class T>
class Ptr {
 public:
  Ptr() : m_obj(nullptr) {}
  Ptr(std::nullptr_t) : m_obj(nullptr) {}
  Ptr(T* obj) : m_obj(obj) {
    if (m_obj) m_obj->addReference();
  }
  Ptr(const Ptr& other) : m_obj(other.m_obj) {
    if (m_obj) m_obj->addReference();
  }
  /// Conversion from a pointer to a derived class.
  template <class U>
  Ptr(const Ptr<U>& other) : m_obj(other.ptr()) {
    if (m_obj) m_obj->addReference();
  }
  Ptr(Ptr&& other) noexcept : m_obj(other.m_obj) { other.m_obj = nullptr; }
  ~Ptr() {
    if (m_obj) m_obj->release();
  }

  Ptr& operator=(const Ptr& other) { return assign(other.m_obj); }
  Ptr& operator=(T* obj) { return assign(obj); }
  template <class U>
  Ptr& operator=(const Ptr<U>& other) {
    return assign(other.ptr());
  }
  Ptr& operator=(Ptr&& other) noexcept {
    if (this != &other) {
      T* old = m_obj;
      m_obj = other.m_obj;
      other.m_obj = nullptr;
      if (old) old->release();
    }
    return *this;
  }

  T* ptr() const { return m_obj; }
  T* operator->() const { return m_obj; }
  T& operator*() const { return *m_obj; }
  operator T*() const { return m_obj; }

  void swap(Ptr& other) {
    T* t = m_obj;
    m_obj = other.m_obj;
    other.m_obj = t;
  }

 private:
  T* m_obj;

  Ptr& assign(T* obj) {
    if (obj) obj->addReference();
    T* old = m_obj;
    m_obj = obj;
    if (old) old->release();
    return *this;
  }
};

}  // namespace lang
