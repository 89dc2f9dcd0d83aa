// Reference counting through lang::Ptr and the process-wide storage.
#include <gtest/gtest.h>

#include <lang/GlobalStorage.h>
#include <lang/Ptr.h>

#include <thread>
#include <vector>

namespace {

struct Counted : lang::Object {
  static int alive;
  int value;
  explicit Counted(int v = 0) : value(v) { ++alive; }
  Counted(const Counted& o) : lang::Object(o), value(o.value) { ++alive; }
  Counted& operator=(const Counted& o) {
    lang::Object::operator=(o);
    value = o.value;
    return *this;
  }
  ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST(Object, CountIsNotCopied) {
  lang::Ptr<Counted> a = new Counted(7);
  lang::Ptr<Counted> b = a;
  EXPECT_EQ(a->references(), 2);
  Counted copy(*a);
  EXPECT_EQ(copy.references(), 0);
  copy = *a;  // assignment leaves both counts unchanged
  EXPECT_EQ(copy.references(), 0);
  EXPECT_EQ(a->references(), 2);
}

TEST(Object, ReleaseDeletesAtZero) {
  Counted::alive = 0;
  Counted* obj = new Counted;
  obj->addReference();
  obj->addReference();
  obj->release();
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(obj->references(), 1);
  obj->release();
  EXPECT_EQ(Counted::alive, 0);
}

TEST(Ptr, AssignmentOrder) {
  Counted::alive = 0;
  lang::Ptr<Counted> p = new Counted(1);
  p = p;  // self-assignment keeps the object
  EXPECT_EQ(p->references(), 1);
  EXPECT_EQ(p->value, 1);
  p = p.ptr();  // also through the raw pointer
  EXPECT_EQ(p->references(), 1);

  p = new Counted(2);  // the last reference of the old object goes: it is deleted
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(p->value, 2);

  lang::Ptr<lang::Object> base = p;  // conversion to a base pointer shares the count
  EXPECT_EQ(p->references(), 2);
  p = nullptr;
  EXPECT_EQ(Counted::alive, 1);
  base = nullptr;
  EXPECT_EQ(Counted::alive, 0);
}

TEST(Ptr, ComparisonsByAddress) {
  lang::Ptr<Counted> a = new Counted, b = a, c;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(c == nullptr);
  EXPECT_FALSE(a == nullptr);
  EXPECT_FALSE(a == c);
}

// Objects are shared with the audio thread: counts taken and dropped on two threads stay exact.
TEST(Ptr, CountsAreExactAcrossThreads) {
  Counted::alive = 0;
  lang::Ptr<Counted> shared = new Counted;
  auto churn = [&] {
    for (int i = 0; i < 100000; ++i) lang::Ptr<Counted> local = shared;
  };
  std::thread t1(churn), t2(churn);
  t1.join();
  t2.join();
  EXPECT_EQ(shared->references(), 1);
  shared = nullptr;
  EXPECT_EQ(Counted::alive, 0);
}

TEST(GlobalStorage, SlotsStartEmpty) {
  lang::GlobalStorage fresh;
  EXPECT_EQ(fresh.sceneGlobals, nullptr);
  EXPECT_EQ(fresh.langGlobals, nullptr);
  EXPECT_EQ(fresh.reserved, nullptr);
  EXPECT_EQ(fresh.app, nullptr);
  EXPECT_EQ(lang::GlobalStorage::sm_instance.reserved, nullptr);
  EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
}

}  // namespace
