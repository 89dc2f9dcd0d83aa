// lang::Array growth and element lifetimes, lang::Hashtable buckets, thresholds and chains, the lists.
#include <gtest/gtest.h>

#include <lang/Array.h>
#include <lang/Functor.h>
#include <lang/Hashtable.h>
#include <lang/LinkedList.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Tuple.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using lang::Array;
using lang::Hashtable;
using lang::String;

namespace {

// Adds n default elements one at a time and records the capacity only when it changes, starting
// with the empty array's capacity. Adding 33 chars, for example, gives 0, then 32 at the first
// add, then 64 at the 33rd.
template <class T>
std::vector<int> capacitiesWhileAdding(int n) {
  Array<T> a;
  std::vector<int> caps{a.capacity()};
  for (int i = 0; i < n; ++i) {
    a.add(T());
    if (a.capacity() != caps.back()) caps.push_back(a.capacity());
  }
  return caps;
}

struct Record64 {
  char bytes[64];
};

// The first allocation holds 32 bytes' worth of elements, but never fewer than one element, and
// each later step doubles. So 32 chars, 8 int32_t and 4 doubles fit at first, while a 64-byte
// record gets one slot.
TEST(Array, GrowthStartsAtThirtyTwoBytes) {
  EXPECT_EQ(capacitiesWhileAdding<char>(33), (std::vector<int>{0, 32, 64}));
  EXPECT_EQ(capacitiesWhileAdding<int32_t>(9), (std::vector<int>{0, 8, 16}));
  EXPECT_EQ(capacitiesWhileAdding<double>(5), (std::vector<int>{0, 4, 8}));
  EXPECT_EQ(capacitiesWhileAdding<String>(3), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(capacitiesWhileAdding<Record64>(2), (std::vector<int>{0, 1, 2}));
  Array<int> a;
  a.add(1);
  a.resize(100);  // more than twice the capacity: straight to the need
  EXPECT_EQ(a.capacity(), 100);
  // Shrinking never gives storage back, so the capacity stays at 100.
  a.resize(0);
  EXPECT_EQ(a.capacity(), 100);
}

// Counts live instances in a static, so the array test can see exactly when a released lang::Ptr
// destroys its object.
struct Tracked : lang::Object {
  static int alive;
  Tracked() { ++alive; }
  ~Tracked() override { --alive; }
};
int Tracked::alive = 0;

TEST(Array, RemovedElementsLetGo) {
  Tracked::alive = 0;
  Array<lang::Ptr<Tracked>> a;
  for (int i = 0; i < 3; ++i) a.add(new Tracked);
  // This extra reference keeps the original second element alive, so later counts separate what
  // the array dropped from what this test still holds.
  lang::Ptr<Tracked> second = a[1];
  a.remove(0);
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(a[0], second);
  EXPECT_EQ(Tracked::alive, 2);  // the removed element was released at once
  EXPECT_EQ(a.data()[2], nullptr);  // the freed slot holds T()
  // Cutting to one element drops the original third element, now at index 1. The one still held
  // through second stays alive.
  a.resize(1);
  EXPECT_EQ(Tracked::alive, 1);
  second = nullptr;
  a.clear();
  EXPECT_EQ(Tracked::alive, 0);
}

// Two adds fill the array, so the third add must reallocate while its argument still refers into
// the old storage.
TEST(Array, AddOwnElementWhileFull) {
  Array<String> a;
  a.add(String("first element, long enough for the heap"));
  a.add(String("second"));
  ASSERT_EQ(a.size(), a.capacity());
  a.add(a[0]);  // the storage moves while the argument is read
  EXPECT_EQ(a[2], "first element, long enough for the heap");
  // The copy has its own elements: assigning to copy[0] leaves a[0] unchanged.
  Array<String> copy = a;
  copy[0] = "changed";
  EXPECT_EQ(a[0], "first element, long enough for the heap");
}

// Each case expects the next ladder value strictly above n, so 36 gives 37 but 37 gives 67.
TEST(Hashtable, LadderOfPrimes) {
  struct {
    int n, larger;
  } cases[] = {{0, 37}, {36, 37}, {37, 67}, {65543, 129403}, {129402, 129403}, {129403, 258807}};
  for (auto& c : cases) EXPECT_EQ(lang::Hashtable_getLargerInt(c.n), c.larger) << c.n;
}

// The table allocates 37 buckets on the first insertion. The threshold is three quarters of the
// capacity, rounded down: 37 gives 27 and 67 gives 50. A new key grows the table when one more
// entry would reach the threshold.
TEST(Hashtable, GrowsAtThreshold) {
  Hashtable<unsigned int, int> t;
  EXPECT_EQ(t.capacity(), 0);
  t[0u] = 0;
  EXPECT_EQ(t.capacity(), 37);
  EXPECT_EQ(t.threshold(), 27);
  for (unsigned k = 1; k < 26; ++k) t[k] = int(k);
  EXPECT_EQ(t.size(), 26);
  EXPECT_EQ(t.capacity(), 37);
  t[26u] = 26;  // finds size 26: grows before inserting
  EXPECT_EQ(t.capacity(), 67);
  EXPECT_EQ(t.threshold(), 50);
  std::vector<int> thresholds;
  // Collects each distinct threshold while growing to 1000 keys. Every later step also fits
  // capacity times three quarters, rounded down.
  for (unsigned k = 27; k < 1000; ++k) {
    t[k] = int(k);
    if (thresholds.empty() || thresholds.back() != t.threshold()) thresholds.push_back(t.threshold());
  }
  EXPECT_EQ(thresholds, (std::vector<int>{50, 98, 192, 390, 773, 1539}));
  // Every key survives the rehashes with its value.
  for (unsigned k = 0; k < 1000; ++k) ASSERT_EQ(t.get(k), int(k));
}

// A requested capacity of 100 is rounded up to the ladder value 131, with threshold 98. The second
// constructor argument is what lookups return for missing keys.
TEST(Hashtable, RequestedCapacityAndDefaultValue) {
  Hashtable<String, String> sized(100, String("none"));
  EXPECT_EQ(sized.capacity(), 131);
  EXPECT_EQ(sized.threshold(), 98);
  EXPECT_EQ(sized.get(String("missing")), "none");
  EXPECT_EQ(sized[String("inserted")], "none");  // get-or-insert stores the default value
  for (int i = 0; i < 96; ++i) sized[String(std::to_string(i).c_str())] = "x";
  // Counting "inserted", the table holds 97 entries. One more would reach 98, so no growth yet.
  EXPECT_EQ(sized.capacity(), 131);  // 97 entries: still below the threshold
  // destroy frees the buckets, but lookups still answer with the default value.
  sized.destroy();
  EXPECT_EQ(sized.capacity(), 0);
  EXPECT_EQ(sized.get(String("missing")), "none");

  // Asking for capacity 0 leaves the table unallocated until its first insertion.
  Hashtable<String, int> unsized(0, 7);
  EXPECT_EQ(unsized.capacity(), 0);
  EXPECT_EQ(unsized.get(String("missing")), 7);
}

// The hash multiplies by 31 and adds each byte as a signed char. Bytes above 0x7f therefore lower
// the hash and can make it negative. The bucket index clears the sign bit before taking the
// remainder by the bucket count.
TEST(Hashtable, StringHashUsesSignedBytes) {
  lang::Hash<String> h;
  EXPECT_EQ(h(String("")), 0);
  EXPECT_EQ(h(String("ab")), 31 * 'a' + 'b');
  EXPECT_EQ(h(String("\xc3\xa9")), -1978);
  EXPECT_EQ((h(String("\xc3\xa9")) & 0x7fffffff) % 37, 5);
}

// get and containsKey on absent keys must not add entries or chain pairs, whether or not buckets
// exist yet.
TEST(Hashtable, LookupsNeverInsert) {
  Hashtable<String, int> t;
  EXPECT_EQ(t.get(String("missing")), 0);  // before any insertion
  t[String("a")] = 1;
  const int pairs = t.chainPairs();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(t.get(String(std::to_string(i).c_str())), 0);
    EXPECT_FALSE(t.containsKey(String(std::to_string(i).c_str())));
  }
  EXPECT_EQ(t.size(), 1);
  EXPECT_EQ(t.chainPairs(), pairs);
  EXPECT_TRUE(t.containsKey(String("a")));
}

TEST(Hashtable, RemoveRecyclesPairs) {
  Hashtable<unsigned int, int> t;
  // Keys 3, 40 and 77 share bucket 3 of 37: 3 takes the head pair, the others chain pairs.
  t[3u] = 1;
  t[40u] = 2;
  t[77u] = 3;
  EXPECT_EQ(t.chainPairs(), 2);
  t.remove(3u);  // the head pair stays, unused
  EXPECT_FALSE(t.containsKey(3u));
  EXPECT_EQ(t.get(40u), 2);
  t[114u] = 4;  // reuses the free head pair: no new chain pair
  EXPECT_EQ(t.chainPairs(), 2);
  t.remove(40u);  // a chain pair is unlinked and freed
  EXPECT_EQ(t.size(), 2);
  EXPECT_EQ(t.get(77u), 3);
  EXPECT_EQ(t.get(114u), 4);
  int visited = 0;
  for (auto it = t.begin(); it != t.end(); ++it) ++visited;
  EXPECT_EQ(visited, 2);
  // clear empties the table but keeps its 37 buckets, while destroy releases them.
  t.clear();
  EXPECT_EQ(t.size(), 0);
  EXPECT_EQ(t.capacity(), 37);
  EXPECT_FALSE(t.begin().hasNext());
  t.destroy();
  EXPECT_EQ(t.capacity(), 0);
  t[1u] = 1;  // still usable
  EXPECT_EQ(t.get(1u), 1);
}

// Iteration walks the buckets in index order and each bucket from its head along its chain. Key 38
// falls in bucket 1 after key 1, so the order is 1, 38, 3.
TEST(Hashtable, IteratesInBucketOrder) {
  Hashtable<unsigned int, int> t;
  t[3u] = 3;
  t[1u] = 1;
  t[38u] = 38;  // bucket 1 after 1
  std::vector<unsigned> order;
  for (auto it = t.begin(); it != t.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<unsigned>{1, 38, 3}));
}

// Random puts, removals and lookups over 500 keys are checked against std::map after every step.
// The small key space makes repeated keys and removals of present keys frequent. Missing keys must
// read as the default 0.
TEST(Hashtable, AgreesWithStdMapUnderRandomUse) {
  Hashtable<String, int> t;
  std::map<std::string, int> ref;
  std::mt19937 rng(42);
  for (int step = 0; step < 20000; ++step) {
    std::string key = "k" + std::to_string(rng() % 500);
    switch (rng() % 3) {
      case 0:
        t[String(key.c_str())] = step;
        ref[key] = step;
        break;
      case 1:
        t.remove(String(key.c_str()));
        ref.erase(key);
        break;
      default:
        ASSERT_EQ(t.containsKey(String(key.c_str())), ref.count(key) == 1);
        ASSERT_EQ(t.get(String(key.c_str())), ref.count(key) ? ref[key] : 0);
    }
    ASSERT_EQ(t.size(), int(ref.size()));
  }
  std::map<std::string, int> seen;
  // The final walk must visit every remaining entry exactly once with its current value.
  for (auto it = t.begin(); it != t.end(); ++it) seen[it.key().c_str()] = it.value();
  EXPECT_EQ(seen, ref);
}

TEST(Hashtable, UnsignedShortKeys) {
  Hashtable<unsigned short, lang::Tuple<String, bool>> t;
  t[(unsigned short)7] = lang::Tuple<String, bool>(String("seven"), true);
  EXPECT_EQ(t.get((unsigned short)7).first, "seven");
  EXPECT_TRUE(t.get((unsigned short)7).second);
  // A missing key returns a default-constructed Tuple, whose bool is false.
  EXPECT_FALSE(t.get((unsigned short)8).second);
}

TEST(LinkedList, DoubleListInsertAfterAndRemove) {
  lang::DoubleLinkedListBase list;
  lang::DoubleLinkedListItemBase a, b, c;
  list.insertAfter(nullptr, &a);  // null position: the head
  EXPECT_EQ(list.head, &a);
  EXPECT_EQ(list.tail, &a);
  list.insertAfter(&a, &b);  // after the tail: the new tail
  EXPECT_EQ(list.tail, &b);
  list.insert(&c);  // c a b
  EXPECT_EQ(list.head, &c);
  EXPECT_EQ(c.next, &a);
  list.remove(&a);  // c b
  EXPECT_EQ(c.next, &b);
  EXPECT_EQ(b.prev, &c);
  // Removing an item clears its own next link as well as relinking its neighbours.
  EXPECT_EQ(a.next, nullptr);
  list.remove(&b);
  EXPECT_EQ(list.tail, &c);
  list.remove(&c);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
}

// insert puts each item at the head, so last() is the first item inserted, and null on an empty
// list.
TEST(LinkedList, SingleListLast) {
  lang::LinkedListBase list;
  lang::LinkedListItemBase a, b;
  EXPECT_EQ(list.last(), nullptr);
  list.insert(&a);
  list.insert(&b);
  EXPECT_EQ(list.last(), &a);
  list.remove(&b);
  EXPECT_EQ(list.head, &a);
  EXPECT_EQ(a.prev, nullptr);
}

// Counts calls so the test can show that the functor and its copy both call the same object.
struct Pump {
  int calls = 0;
  int run() { return ++calls; }
};

TEST(Functor, CallsAndClones) {
  Pump pump;
  lang::Functor f(&pump, &Pump::run);
  f();
  lang::Functor copy = f;  // its own clone of the callable
  copy();
  EXPECT_EQ(pump.calls, 2);
  // Copying clones the held callable rather than sharing it, so the two func() pointers differ.
  EXPECT_NE(copy.func(), f.func());
}

}  // namespace
