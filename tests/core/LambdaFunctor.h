// A lang::Functor over a lambda, for thread bodies in the tests.
#pragma once

#include <lang/Functor.h>

namespace testing_support {

template <class F>
class LambdaFunc : public lang::FuncBase {
 public:
  explicit LambdaFunc(F f) : m_f(f) {}
  void operator()() override { m_f(); }
  lang::FuncBase* clone() const override { return new LambdaFunc(m_f); }

 private:
  F m_f;
};

template <class F>
lang::Functor lambdaFunctor(F f) {
  return lang::Functor(new LambdaFunc<F>(f));
}

}  // namespace testing_support
