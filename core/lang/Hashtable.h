#pragma once

#include <lang/Hash.h>
#include <lang/HashtablePair.h>
#include <lang/Object.h>

namespace lang {

/// Bucket ladder: the first of 37, 67, 131, ..., 129403 greater than n; beyond, (n + 129403) | 1.
int Hashtable_getLargerInt(int n);

/// Chained hash map. The bucket array holds the first pair of each chain; further pairs are allocated one
/// by one and recycled when entries are removed. Grows along a ladder of primes at load factor 0.75 and
/// never shrinks. Lives as a member of its owner and is never copied.
///
/// operator[] finds or inserts; get() and containsKey() only look (they never insert nor allocate).
template <class K, class V, class H = Hash<K>>
class Hashtable : public Object {
 public:
  typedef HashtablePair<K, V> Pair;

  class Iterator {
   public:
    Iterator() : m_table(nullptr), m_last(0), m_bucket(0), m_pair(nullptr) {}
    const K& key() const { return m_pair->key; }
    V& value() const { return m_pair->value; }
    Pair& operator*() const { return *m_pair; }
    Pair* operator->() const { return m_pair; }
    Iterator& operator++() {
      advance();
      return *this;
    }
    bool operator==(const Iterator& o) const { return m_pair == o.m_pair; }
    bool operator!=(const Iterator& o) const { return m_pair != o.m_pair; }
    /// True while the iterator stands on a pair.
    bool hasNext() const { return m_pair != nullptr; }

   private:
    friend class Hashtable;
    Pair* m_table;
    int m_last;
    int m_bucket;
    Pair* m_pair;

    Iterator(Pair* table, int capacity) : m_table(table), m_last(capacity - 1), m_bucket(-1), m_pair(nullptr) {
      if (table) advance();
    }
    void advance() {
      do {
        if (m_pair && m_pair->next) {
          m_pair = m_pair->next;
        } else if (m_bucket < m_last) {
          m_pair = &m_table[++m_bucket];
        } else {
          m_pair = nullptr;
          return;
        }
      } while (!m_pair->used);
    }
  };

  Hashtable() { defaults(); }
  /// An empty table whose get() of a missing key yields defaultValue; a capacity above 0 allocates
  /// Hashtable_getLargerInt(capacity) buckets up front.
  explicit Hashtable(int capacity, const V& defaultValue = V()) {
    defaults();
    m_defaultValue = defaultValue;
    if (capacity > 0) {
      m_capacity = Hashtable_getLargerInt(capacity);
      m_table = allocateTable(m_capacity);
      m_threshold = int(float(m_capacity) * m_loadFactor);
    }
  }
  Hashtable(const Hashtable&) = delete;
  Hashtable& operator=(const Hashtable&) = delete;
  ~Hashtable() override { destroy(); }

  /// The value of key, inserting the default value when absent. Grows first when size + 1 reaches the
  /// threshold.
  V& operator[](const K& key) {
    if (m_size + 1 >= m_threshold) grow();
    Pair* pair = getPair(m_table, m_capacity, key);
    if (!pair->used) {
      pair->used = true;
      ++m_size;
    }
    return pair->value;
  }

  /// The value of key, or the default value when absent.
  const V& get(const K& key) const {
    const Pair* pair = find(key);
    return pair ? pair->value : m_defaultValue;
  }

  bool containsKey(const K& key) const { return find(key) != nullptr; }

  /// Removes key when present; chain pairs outside the bucket array are freed.
  void remove(const K& key) {
    if (m_capacity == 0) return;
    Pair* head = &m_table[bucketOf(key, m_capacity)];
    Pair* prev = nullptr;
    for (Pair* pair = head; pair;) {
      Pair* next = pair->next;
      if (pair->used && pair->key == key) {
        pair->used = false;
        pair->key = K();
        pair->value = V();
        --m_size;
        if (pair != head) {
          prev->next = next;
          delete pair;
          pair = prev;
        }
      }
      prev = pair;
      pair = next;
    }
  }

  /// Empties the table, keeping every bucket and chain pair.
  void clear() {
    for (int i = 0; i < m_capacity; ++i)
      for (Pair* pair = &m_table[i]; pair; pair = pair->next)
        if (pair->used) {
          pair->used = false;
          pair->key = K();
          pair->value = V();
          --m_size;
        }
  }

  /// Frees everything and returns to the empty state, keeping the default value; the table stays usable.
  void destroy() {
    deallocateTable(m_table, m_capacity);
    V defaultValue = m_defaultValue;
    defaults();
    m_defaultValue = defaultValue;
  }

  int size() const { return m_size; }
  int capacity() const { return m_capacity; }
  int threshold() const { return m_threshold; }
  /// Chain pairs allocated outside the bucket array since the last rebuild.
  int chainPairs() const { return m_chainPairs; }

  Iterator begin() const { return Iterator(m_table, m_capacity); }
  Iterator end() const { return Iterator(); }

 private:
  int m_capacity;
  Pair* m_table;
  float m_loadFactor;
  int m_size;
  int m_threshold;
  V m_defaultValue;
  int m_chainPairs;

  static int bucketOf(const K& key, int capacity) { return int((H()(key) & 0x7FFFFFFF) % capacity); }

  const Pair* find(const K& key) const {
    if (m_size <= 0) return nullptr;
    for (const Pair* pair = &m_table[bucketOf(key, m_capacity)]; pair; pair = pair->next)
      if (pair->used && pair->key == key) return pair;
    return nullptr;
  }

  // The used pair with key, else the last unused pair of the chain, else a new pair after the head. The
  // pair gets the key and the default value; the caller sets `used`.
  Pair* getPair(Pair* table, int capacity, const K& key) {
    Pair* head = &table[bucketOf(key, capacity)];
    Pair* unused = nullptr;
    for (Pair* pair = head; pair; pair = pair->next) {
      if (pair->used) {
        if (pair->key == key) return pair;
      } else {
        unused = pair;
      }
    }
    Pair* pair = unused;
    if (!pair) {
      pair = new Pair();
      ++m_chainPairs;
      pair->next = head->next;
      head->next = pair;
    }
    pair->key = key;
    pair->value = m_defaultValue;
    return pair;
  }

  void grow() {
    int n = Hashtable_getLargerInt(m_capacity);
    Pair* table = allocateTable(n);
    m_chainPairs = 0;
    for (int i = 0; i < m_capacity; ++i) {
      Pair* head = &m_table[i];
      for (Pair* pair = head; pair; pair = pair->next) {
        if (!pair->used) continue;
        Pair* moved = getPair(table, n, pair->key);
        moved->value = pair->value;
        moved->used = true;
      }
      for (Pair* pair = head->next; pair;) {
        Pair* next = pair->next;
        delete pair;
        pair = next;
      }
    }
    delete[] m_table;
    m_capacity = n;
    m_table = table;
    m_threshold = int(float(n) * m_loadFactor);
  }

  static Pair* allocateTable(int n) { return new Pair[n]; }

  static void deallocateTable(Pair* table, int n) {
    for (int i = 0; i < n; ++i)
      for (Pair* pair = table[i].next; pair;) {
        Pair* next = pair->next;
        delete pair;
        pair = next;
      }
    delete[] table;
  }

  void defaults() {
    m_capacity = 0;
    m_table = nullptr;
    m_loadFactor = 0.75f;
    m_size = 0;
    m_threshold = 0;
    m_defaultValue = V();
    m_chainPairs = 0;
  }
};

}  // namespace lang
