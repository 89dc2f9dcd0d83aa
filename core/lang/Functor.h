#pragma once

namespace lang {

/// A callable with no arguments that can copy itself.
class FuncBase {
 public:
  virtual void operator()() = 0;
  /// A heap copy of the same dynamic type.
  virtual FuncBase* clone() const = 0;
  virtual ~FuncBase() {}
};

/// Calls a member function without arguments on an object; the result is dropped.
template <class R, class M, class O>
class Func1 : public FuncBase {
 public:
  Func1(M method, O object) : m_method(method), m_object(object) {}
  void operator()() override { (m_object->*m_method)(); }
  FuncBase* clone() const override { return new Func1(m_method, m_object); }

 private:
  M m_method;
  O m_object;
};

/// Owns one heap callable and deletes it with itself. Copies clone the callable.
class Functor {
 public:
  /// Takes ownership of f.
  explicit Functor(FuncBase* f = nullptr) : m_func(f) {}
  /// A functor calling object->method().
  template <class O, class R>
  Functor(O* object, R (O::*method)()) : m_func(new Func1<R, R (O::*)(), O*>(method, object)) {}
  Functor(const Functor& other) : m_func(other.m_func ? other.m_func->clone() : nullptr) {}
  Functor& operator=(const Functor& other) {
    if (this != &other) {
      FuncBase* f = other.m_func ? other.m_func->clone() : nullptr;
      delete m_func;
      m_func = f;
    }
    return *this;
  }
  ~Functor() { delete m_func; }

  void operator()() const {
    if (m_func) (*m_func)();
  }
  FuncBase* func() const { return m_func; }

 private:
  FuncBase* m_func;
};

}  // namespace lang
