#pragma once

#include <lang/String.h>

namespace lang {

/// Hash functors of the hash-table key types.
template <class K>
struct Hash;

/// h = 31 * h + b over the bytes, each taken as a signed byte, in 32-bit wrapping arithmetic.
template <>
struct Hash<String> {
  int operator()(const String& key) const {
    unsigned h = 0;
    const char* p = key.c_str();
    for (int i = 0; i < key.length(); ++i) h = 31u * h + unsigned(int(static_cast<signed char>(p[i])));
    return int(h);
  }
};

template <>
struct Hash<unsigned int> {
  int operator()(unsigned int key) const { return int(key); }
};

template <>
struct Hash<unsigned short> {
  int operator()(unsigned short key) const { return int(key); }
};

}  // namespace lang
