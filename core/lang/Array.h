#pragma once

#include <lang/OutOfMemoryException.h>
#include <lang/SystemCalls.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace lang {

/// Growable array of values. Storage holds `capacity` default-constructed elements; elements removed from
/// the content are reset to T() so that owning elements (lang::Ptr) let go at once. The capacity doubles,
/// and the first allocation holds at least 32 bytes' worth of elements. Indices are not checked. The storage of
/// plain values (bytes, numbers, plain structs) is the system's memory of lang::SystemCalls, so that memory
/// the system refuses reaches a file's bytes as it reaches the interpreter; lang::OutOfMemoryException when it
/// cannot be had.
template <class T>
class Array {
 public:
  Array() : m_data(nullptr), m_size(0), m_cap(0) {}
  Array(const Array& other) : Array() { *this = other; }
  Array(Array&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_cap(other.m_cap) {
    other.m_data = nullptr;
    other.m_size = other.m_cap = 0;
  }
  /// n elements equal to fill.
  explicit Array(int n, const T& fill = T()) : Array() { resize(n, fill); }
  ~Array() { release(m_data); }

  Array& operator=(const Array& other) {
    if (this != &other) {
      resize(other.m_size);
      std::copy_n(other.m_data, unsigned(m_size), m_data);
    }
    return *this;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      release(m_data);
      m_data = other.m_data;
      m_size = other.m_size;
      m_cap = other.m_cap;
      other.m_data = nullptr;
      other.m_size = other.m_cap = 0;
    }
    return *this;
  }

  /// Appends a copy of x (x may be an element of this array).
  void add(const T& x) {
    T tmp(x);
    if (m_size >= m_cap) setNewCapacity(m_size + 1);
    m_data[m_size++] = tmp;
  }

  /// Sets the size to n: new elements are fill, dropped ones are reset to T(). The capacity never shrinks.
  void resize(int n, const T& fill = T()) {
    T tmp(fill);
    if (m_cap < n) setNewCapacity(n);
    // Through local pointers: a store of a byte type may alias the members, which would keep the loop from
    // becoming a memset.
    T* data = m_data;
    if (n > m_size)
      std::fill_n(data + m_size, unsigned(n - m_size), tmp);
    else if (n < m_size)
      std::fill_n(data + n, unsigned(m_size - n), T());
    m_size = n;
  }

  /// Removes the element at index, keeping the order.
  void remove(int index) {
    for (int k = index; k < m_size - 1; ++k) m_data[k] = m_data[k + 1];
    --m_size;
    m_data[m_size] = T();
  }

  /// Empties the array, keeping its storage.
  void clear() { resize(0); }

  T& operator[](int i) { return m_data[i]; }
  const T& operator[](int i) const { return m_data[i]; }
  T& first() { return m_data[0]; }
  T& last() { return m_data[m_size - 1]; }
  const T& last() const { return m_data[m_size - 1]; }
  int size() const { return m_size; }
  int capacity() const { return m_cap; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_size; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }
  T* data() { return m_data; }
  const T* data() const { return m_data; }

 private:
  T* m_data;
  int m_size;
  int m_cap;

  /// Whether the storage is raw memory of lang::SystemCalls (realloc(3)'s) rather than new[]'s.
  static constexpr bool plain() { return std::is_trivial<T>::value && alignof(T) <= alignof(std::max_align_t); }

  static void release(T* data) {
    if constexpr (plain())
      std::free(data);
    else
      delete[] data;
  }

  void setNewCapacity(int needed) {
    unsigned long doubled = 2ul * unsigned(m_cap);
    int c = int(doubled);
    if (doubled * sizeof(T) < 32) c = int((32 + sizeof(T) - 1) / sizeof(T));
    if (c < needed) c = needed;
    if constexpr (plain()) {
      // realloc keeps the elements (all m_size of them: the capacity only grows) and frees the old block.
      void* storage = SystemCalls::current().reallocate(m_data, size_t(c) * sizeof(T));
      if (!storage) throw_OutOfMemoryException();
      m_data = static_cast<T*>(storage);
    } else {
      T* storage = new (std::nothrow) T[c];
      if (!storage) throw_OutOfMemoryException();
      unsigned keep = unsigned(m_size < c ? m_size : c);
      std::copy_n(m_data, keep, storage);
      delete[] m_data;
      m_data = storage;
    }
    m_cap = c;
  }
};

}  // namespace lang
