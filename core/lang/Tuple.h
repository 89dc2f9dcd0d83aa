#pragma once

namespace lang {

/// A plain two-field record.
template <class A, class B>
struct Tuple {
  A first;
  B second;

  Tuple() : first(), second() {}
  Tuple(const A& a, const B& b) : first(a), second(b) {}
};

}  // namespace lang
