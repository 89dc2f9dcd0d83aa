#pragma once

namespace lang {

/// One entry slot of a lang::Hashtable chain.
template <class K, class V>
struct HashtablePair {
  K key;
  V value;
  /// Next pair of the same bucket's chain; null at its end.
  HashtablePair* next;
  /// True while the pair holds an entry.
  bool used;

  HashtablePair() : key(), value(), next(nullptr), used(false) {}
};

}  // namespace lang
