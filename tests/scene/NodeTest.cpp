// The node tree: linking order, unlinking, the depth-first walk, moving subtrees, refused cycles, deep copies,
// searches with their messages, world transforms, look-at, and the visual and dummy node classes.
#include <gtest/gtest.h>
#include <hgr/Dummy.h>
#include <hgr/Node.h>
#include <hgr/Visual.h>
#include <lang/Exception.h>
#include <lang/Math.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <functional>
#include <string>
#include <vector>

using hgr::Node;
using lang::Ptr;
using math::float3;
using math::float3x3;
using math::float3x4;

namespace {

// Formats the exception's message into a std::string so that it can be compared with the exact
// expected text.
std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// The returned Ptr holds a reference, so the node lives until the caller lets it go or a parent's
// chain takes it over.
Ptr<Node> named(const char* name) {
  Ptr<Node> node = new Node();
  node->setName(name);
  return node;
}

/// The names of the walk over root's subtree, joined by spaces.
std::string walk(const Node* root) {
  std::string names;
  // Names are joined with a single space and no leading one; next(root) returns null once the walk
  // leaves root's subtree, which ends the loop.
  for (const Node* n = root; n; n = n->next(root)) names += std::string(names.empty() ? "" : " ") + n->name().c_str();
  return names;
}

/// Counts its destructions.
class CountedNode : public Node {
 public:
  // Destruction bumps the shared counter, so a test can tell from one int how many nodes went
  // away; the counter must outlive every node that points at it.
  explicit CountedNode(int* deaths) : m_deaths(deaths) {}
  ~CountedNode() override { ++*m_deaths; }

 private:
  int* m_deaths;
};

// The empty overrides only make Visual concrete, so the base class's defaults, bounds and body
// transform are what get checked.
class TestVisual : public hgr::Visual {
 public:
  void render(gr::Context*, hgr::Camera*, int) override {}
  void getShaders(lang::Array<gr::Shader*>&) override {}
  void computeBound() override {}
};

void expectNear(const float3& got, const float3& want) {
  // Compares each component within 1e-5, which absorbs rounding from rotations by PI / 2 and
  // similar angles.
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

}  // namespace

TEST(Node, NewNodeDefaults) {
  Ptr<Node> n = new Node();
  EXPECT_TRUE(n->enabled());
  EXPECT_EQ(n->classId(), Node::NODE_CLASS);
  EXPECT_EQ(n->transformCacheSlot(), -1);
  EXPECT_EQ(n->id(), 0);
  EXPECT_TRUE(n->name().isEmpty());
  EXPECT_EQ(n->transform(), float3x4(1.f));
  EXPECT_EQ(n->userData(), nullptr);
  EXPECT_EQ(n->parent(), nullptr);
  EXPECT_EQ(n->depth(), 0);
  EXPECT_EQ(n->root(), n.ptr());
}

// Each linkTo puts the child in front of its parent's children, so linking A, B, then C walks as C
// B A; unlinking joins the neighbours on either side.
TEST(Node, LinkedChildrenComeInFrontAndUnlinkKeepsTheChain) {
  Ptr<Node> parent = named("parent");
  Ptr<Node> a = named("A"), b = named("B"), c = named("C");
  a->linkTo(parent);
  b->linkTo(parent);
  c->linkTo(parent);
  EXPECT_EQ(walk(parent), "parent C B A");
  EXPECT_EQ(a->previousSibling(), b.ptr());

  b->unlink();
  EXPECT_EQ(walk(parent), "parent C A");
  EXPECT_EQ(a->previousSibling(), c.ptr());
  EXPECT_EQ(c->nextSibling(), a.ptr());
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(b->nextSibling(), nullptr);
  EXPECT_EQ(b->previousSibling(), nullptr);

  c->unlink();  // the first child: the parent's first child becomes A
  EXPECT_EQ(parent->firstChild(), a.ptr());
  EXPECT_EQ(a->previousSibling(), nullptr);
  b->unlink();  // a root: nothing happens
  EXPECT_EQ(walk(b), "B");
}

// Linking b before a puts a first, and a2 before a1 puts a1 first, which gives the walk root a a1
// a2 b b1.
TEST(Node, WalkVisitsParentsBeforeChildrenAndStopsAtTheRoot) {
  Ptr<Node> root = named("root");
  Ptr<Node> a = named("a"), a1 = named("a1"), a2 = named("a2"), b = named("b"), b1 = named("b1");
  b->linkTo(root);
  a->linkTo(root);
  a2->linkTo(a);
  a1->linkTo(a);
  b1->linkTo(b);
  EXPECT_EQ(walk(root), "root a a1 a2 b b1");
  EXPECT_EQ(walk(a), "a a1 a2");     // a subtree's walk ends at its own last node
  EXPECT_EQ(a1->next(a1), nullptr);  // a leaf that is the walk's root: null even with siblings
  // With a root that is no ancestor, the walk goes on through the ancestors' later siblings.
  EXPECT_EQ(a2->next(b1), b.ptr());
  // Depth counts the links up to the root: a2 to a to root is 2. hasParent checks strict ancestors
  // only, so a node is not its own parent.
  EXPECT_EQ(a2->depth(), 2);
  EXPECT_EQ(a2->root(), root.ptr());
  EXPECT_TRUE(a2->hasParent(root));
  EXPECT_TRUE(a2->hasParent(a));
  EXPECT_FALSE(a2->hasParent(a2));
  EXPECT_FALSE(a2->hasParent(b));
}

TEST(Node, RelinkingMovesTheSubtree) {
  Ptr<Node> first = named("first"), second = named("second");
  Ptr<Node> x = named("x"), y = named("y"), child = named("child");
  x->linkTo(first);
  y->linkTo(first);
  child->linkTo(y);
  named("existing")->linkTo(second);

  // y takes its child along and goes in front of second's existing child; x is left as first's
  // only child, with no previous sibling.
  y->linkTo(second);
  EXPECT_EQ(walk(first), "first x");
  EXPECT_EQ(walk(second), "second y child existing");
  EXPECT_EQ(x->previousSibling(), nullptr);
  EXPECT_EQ(y->parent(), second.ptr());
}

TEST(Node, LinkingIntoItsOwnSubtreeIsRefused) {
  Ptr<Node> root = named("root"), mid = named("mid"), leaf = named("leaf");
  mid->linkTo(root);
  leaf->linkTo(mid);
  // Three refused links: an ancestor under its descendant, a node under itself, and a null parent.
  // Each must throw its exact message.
  struct {
    Node* node;
    Node* parent;
    const char* text;
  } cases[] = {
      {root, leaf, "Cannot link node \"root\" under \"leaf\", which lies in its own subtree."},
      {mid, mid, "Cannot link node \"mid\" under \"mid\", which lies in its own subtree."},
      {mid, nullptr, "Cannot link node \"mid\" to a null parent."},
  };
  for (const auto& c : cases) {
    try {
      c.node->linkTo(c.parent);
      // Reached only if linkTo returned without throwing.
      ADD_FAILURE() << c.text;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), c.text);
    }
  }
  EXPECT_EQ(walk(root), "root mid leaf");  // the tree is unchanged
  EXPECT_EQ(mid->parent(), root.ptr());
}

TEST(Node, UnlinkingDestroysANodeOnlyTheChainHeld) {
  int deaths = 0;
  Ptr<Node> parent = named("parent");
  Node* child = new CountedNode(&deaths);
  child->linkTo(parent);
  (new CountedNode(&deaths))->linkTo(child);
  // A reference count of 1 shows that the parent's chain holds the only reference, so unlinking
  // drops the last one.
  EXPECT_EQ(child->references(), 1);
  child->unlink();
  EXPECT_EQ(deaths, 2);  // the child and, through it, its own child
  EXPECT_EQ(parent->firstChild(), nullptr);

  Ptr<Node> held = new CountedNode(&deaths);
  held->linkTo(parent);
  // Releasing the parent destroys it, but the child held by its own Ptr survives and is left
  // without a parent.
  parent = nullptr;  // the parent goes; the held child stays, detached
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(held->parent(), nullptr);
}

// A 200000-long chain plus 200000 children of the root, all released when the block ends; the
// count 2 * 200000 + 1 shows that every node went, and the run finishing shows that the stack
// held.
TEST(Node, DeepAndWideTreesAreDestroyedWithoutRecursion) {
  int deaths = 0;
  const int depth = 200000;
  {
    Ptr<Node> root = new CountedNode(&deaths);
    Node* tip = root;
    for (int i = 0; i < depth; ++i) {
      Node* n = new CountedNode(&deaths);
      n->linkTo(tip);
      tip = n;
    }
    for (int i = 0; i < depth; ++i) (new CountedNode(&deaths))->linkTo(root);
    // Each link adds one level, so the tip of the chain sits exactly depth levels below the root.
    EXPECT_EQ(tip->depth(), depth);
  }
  EXPECT_EQ(deaths, 2 * depth + 1);
}

TEST(Node, HeldGrandchildKeepsItsSubtreeWhenItsAncestorsGo) {
  int deaths = 0;
  Ptr<Node> kept = named("kept");
  {
    Ptr<Node> root = new CountedNode(&deaths);
    Node* middle = new CountedNode(&deaths);
    middle->linkTo(root);
    kept->linkTo(middle);
    named("under kept")->linkTo(kept);
  }
  // Only root and middle die; kept has its own Ptr, so it and the node under it remain.
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_EQ(walk(kept), "kept under kept");
}

TEST(Node, CloneCopiesTheSubtreeInOrder) {
  Ptr<Node> root = named("root");
  Ptr<Node> a = named("a"), b = named("b"), c = named("c");
  c->linkTo(root);
  b->linkTo(root);
  a->linkTo(root);
  Ptr<hgr::Dummy> dummy = new hgr::Dummy();
  dummy->setName("box");
  dummy->setBox(float3(-1, -2, -3), float3(1, 2, 3));
  dummy->linkTo(b);
  a->setPosition(float3(1, 2, 3));
  b->setEnabled(false);
  b->setID(7);
  hgr::Node::UserData data;
  b->setUserData(&data);
  b->setTransformCacheSlot(4);
  b->setFlags(static_cast<unsigned short>(b->flags() | 0x8000));  // a bit without meaning here travels too

  // The copy has no parent, its id is reset to 0 and its user data to null, while the flags (the
  // 0x8000 bit included) and the transform cache slot are copied.
  Ptr<Node> copy = b->clone();
  EXPECT_EQ(walk(copy), "b box");
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_EQ(copy->id(), 0);
  EXPECT_EQ(copy->userData(), nullptr);
  EXPECT_EQ(copy->flags(), b->flags());
  EXPECT_EQ(copy->transformCacheSlot(), 4);
  Node* box = copy->firstChild();
  ASSERT_EQ(box->classId(), Node::DUMMY_CLASS);
  EXPECT_EQ(static_cast<hgr::Dummy*>(box)->boxMax(), float3(1, 2, 3));
  // The Dummy child comes back as a new Dummy that keeps its box, not the source object.
  EXPECT_NE(box, dummy.ptr());

  // Cloning the root keeps the walk order and a's position, and leaves the source tree as it was.
  Ptr<Node> whole = root->clone();
  EXPECT_EQ(walk(whole), "root a b box c");
  EXPECT_EQ(whole->firstChild()->position(), float3(1, 2, 3));
  EXPECT_EQ(walk(root), "root a b box c");  // the source is untouched
}

TEST(Node, DeepTreesAreClonedWithoutRecursion) {
  const int depth = 100000;
  Ptr<Node> root = named("n0");
  Node* deepest = root;
  for (int i = 1; i < depth; ++i) {
    Ptr<Node> child = named(("n" + std::to_string(i)).c_str());
    child->linkTo(deepest);
    deepest = child;
  }
  // The sibling goes under n1 and is linked after n2, so it comes first among n1's children; the
  // walk is n0 n1 sibling n2 up to n99999.
  named("sibling")->linkTo(root->firstChild());
  Ptr<Node> copy = root->clone();
  Node* last = copy;
  int nodes = 1;
  // The count starts at 1 for the copy's root; last ends on the final node of the walk, n99999 at
  // depth 99999.
  for (Node* n = copy->firstChild(); n; n = n->next(copy), ++nodes) last = n;
  EXPECT_EQ(nodes, depth + 1);
  EXPECT_EQ(last->name(), lang::String(("n" + std::to_string(depth - 1)).c_str()));
  EXPECT_EQ(last->depth(), depth - 1);
  EXPECT_EQ(copy->firstChild()->firstChild()->nextSibling()->name(), lang::String("n2"))
      << "the sibling, linked last, comes first";
}

TEST(Node, SearchesByNameAndId) {
  Ptr<Node> root = named("scene");
  Ptr<Node> a = named("a"), b = named("b"), deep = named("deep"), twin = named("deep");
  b->linkTo(root);
  a->linkTo(root);
  deep->linkTo(a);
  twin->linkTo(b);
  deep->setID(5);

  // findNodeByName searches the whole tree from its root; a was linked after b, so deep is met
  // before twin.
  EXPECT_EQ(twin->findNodeByName("deep"), deep.ptr());  // whole tree, first in walk order
  EXPECT_EQ(b->findNodeByNameFromSubtree("deep"), twin.ptr());
  EXPECT_EQ(b->findNodeByNameFromSubtree("a"), nullptr);
  EXPECT_EQ(root->findNodeByName("Deep"), nullptr);  // case-sensitive
  EXPECT_EQ(root->findNodeByName("de"), nullptr);    // whole names only
  EXPECT_EQ(twin->find(5), deep.ptr());
  EXPECT_EQ(twin->getNodeByName("a"), a.ptr());

  struct {
    std::function<void()> search;
    const char* text;
  } failures[] = {
      {[&] { deep->getNodeByName("missing"); }, "Node named \"missing\" not found in scene \"scene\"."},
      {[&] { b->getNodeByNameFromSubtree("a"); }, "Node named \"a\" not found in scene \"b\"."},
      {[&] { deep->find(42); }, "Node with id \"42\" not found in scene \"scene\"."},
  };
  // The messages name the root of the tree searched: "scene" for whole-tree searches, "b" for the
  // search from b's subtree.
  for (const auto& f : failures) {
    try {
      f.search();
      ADD_FAILURE() << f.text;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), f.text);
    }
  }
}

TEST(Node, EnabledHierarchyAndClassIds) {
  Ptr<Node> root = named("root");
  named("a")->linkTo(root);
  named("b")->linkTo(root->firstChild());
  // setEnabledHierarchy sets the flag on the node and on everything below it.
  root->setEnabledHierarchy(false);
  for (Node* n = root; n; n = n->next(root)) EXPECT_FALSE(n->enabled()) << n->name().c_str();
  // Re-enabling a subtree leaves the nodes above it disabled.
  root->firstChild()->setEnabledHierarchy(true);
  EXPECT_FALSE(root->enabled());
  EXPECT_TRUE(root->firstChild()->firstChild()->enabled());

  root->setFlags(0x20d);  // enabled, a light type, the world-bound bit
  // setClassId replaces only the class bits: after the second call the flags are 0x20d |
  // CONSOLE_CLASS, with no trace of MESH_CLASS.
  root->setClassId(Node::MESH_CLASS);
  EXPECT_EQ(root->flags(), 0x20d | Node::MESH_CLASS);
  EXPECT_TRUE(root->isVisualClass());
  root->setClassId(Node::CONSOLE_CLASS);
  EXPECT_EQ(root->flags(), 0x20d | Node::CONSOLE_CLASS);
  EXPECT_FALSE(root->isVisualClass());
}

TEST(Node, WorldTransformTurnsTheChildsOffsetWithTheParent) {
  Ptr<Node> parent = named("parent"), child = named("child");
  child->linkTo(parent);
  // A quarter turn about y carries the child's offset (0, 0, 2) to (2, 0, 0); adding the parent's
  // (1, 0, 0) gives (3, 0, 0). The grandchild's (0, 1, 0) lies on the axis of the turn, so it ends
  // at (3, 1, 0).
  parent->setTransform(float3x4(float3x3(float3(0, 1, 0), lang::Math::PI / 2), float3(1, 0, 0)));
  child->setPosition(float3(0, 0, 2));
  expectNear(child->worldTransform().translation(), float3(3, 0, 0));

  Ptr<Node> grand = named("grand");
  grand->linkTo(child);
  grand->setPosition(float3(0, 1, 0));
  expectNear(grand->worldTransform().translation(), float3(3, 1, 0));
}

TEST(Node, LookAtPointsThePositiveZAxisAtTheTarget) {
  Ptr<Node> parent = named("parent"), eye = named("eye"), target = named("target");
  eye->linkTo(parent);
  parent->setTransform(float3x4(float3x3(float3(0, 0, 1), 0.7f), float3(5, 0, 0)));
  eye->setTransform(float3x4(float3x3(2.f), float3(1, 1, 0)));  // scaled: the scale is lost
  target->setPosition(float3(5, 10, 7));
  const float3 before = eye->worldTransform().translation();

  // lookAt keeps the world position, points the positive z axis at the target and gives unit
  // scale.
  eye->lookAt(target, float3(0, 1, 0));
  const float3x4 world = eye->worldTransform();
  expectNear(world.translation(), before);
  // The expected axis is the unit vector from the eye to the target.
  const float3 towards = math::normalize0(float3(5, 10, 7) - before);
  expectNear(world.rotate(float3(0, 0, 1)), towards);
  expectNear(world.scale(), float3(1, 1, 1));

  const float3x4 unchanged = eye->transform();
  eye->lookAt(before + float3(1e-6f, 0, 0), float3(0, 1, 0));  // closer than 1e-5: no change
  EXPECT_EQ(eye->transform(), unchanged);
}

TEST(Visual, BoundsAndBodyTransform) {
  Ptr<TestVisual> v = new TestVisual();
  EXPECT_EQ(v->classId(), Node::VISUAL_CLASS);
  // A base Visual starts with radius MAX_BOUND and a box of plus and minus 1e10, and its clone
  // returns null.
  EXPECT_EQ(v->boundRadius(), hgr::Visual::MAX_BOUND);
  EXPECT_EQ(v->boundBoxMin(), float3(-1e10f, -1e10f, -1e10f));
  EXPECT_EQ(v->clone(), nullptr);

  v->setBoundRadius(3.f);
  v->setBoundBoxWorld(float3(-1, -1, -1), float3(1, 1, 1));
  EXPECT_TRUE(v->isBoundBoxWorld());
  // setBoundInfinity resets only the box; the radius and the world bit stay.
  v->setBoundInfinity();
  EXPECT_EQ(v->boundRadius(), 3.f);  // the radius and the world bit stay
  EXPECT_TRUE(v->isBoundBoxWorld());
  EXPECT_EQ(v->boundBoxMax(), float3(1e10f, 1e10f, 1e10f));

  // A box set in local space clears the world bit.
  v->setBoundBox(float3(0, 0, 0), float3(2, 4, 6));
  EXPECT_FALSE(v->isBoundBoxWorld());
  const float3x3 turn(float3(0, 0, 1), lang::Math::PI / 2);
  v->setTransform(float3x4(turn * float3x3(2.f), float3(10, 0, 0)));  // turned, scaled by 2, moved
  float3x4 body, bodyInNode, nodeInBody;
  v->getBodyTransform(&body, &bodyInNode, &nodeInBody);
  // Scaling the box centre (1, 2, 3) by 2 gives (2, 4, 6); the quarter turn about z maps it to
  // (-4, 2, 6), and the move adds 10 to x, giving (6, 2, 6).
  expectNear(body.translation(), float3(10 - 4, 2, 6));  // the box centre (1, 2, 3) through the transform
  expectNear(body.scale(), float3(1, 1, 1));
  expectNear(body.rotate(float3(1, 0, 0)), float3(0, 1, 0));
  expectNear(bodyInNode.translation(), float3(1, 2, 3));
  // The body transform times nodeInBody must equal the node's world transform, checked here on one
  // point.
  const float3x4 roundTrip = body * nodeInBody;
  expectNear(roundTrip.transform(float3(1, 1, 1)), v->worldTransform().transform(float3(1, 1, 1)));
  // Null outputs are accepted and simply not written.
  v->getBodyTransform(nullptr, nullptr, nullptr);
}

TEST(Dummy, DefaultsAndCopies) {
  Ptr<hgr::Dummy> d = new hgr::Dummy();
  // A new Dummy's box is zero at both corners, and its clone is again a Dummy with the same box.
  EXPECT_EQ(d->classId(), Node::DUMMY_CLASS);
  EXPECT_EQ(d->boxMin(), float3());
  EXPECT_EQ(d->boxMax(), float3());
  d->setBox(float3(1, 2, 3), float3(4, 5, 6));
  Ptr<Node> copy = d->clone();
  ASSERT_EQ(copy->classId(), Node::DUMMY_CLASS);
  EXPECT_EQ(static_cast<hgr::Dummy*>(copy.ptr())->boxMin(), float3(1, 2, 3));
}
