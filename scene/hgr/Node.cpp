/*
 * Keeps the scene tree of nodes consistent. Linking, unlinking and destruction maintain the
 * counted first-child and next-sibling links and the plain parent and previous-sibling pointers,
 * and every walk over a subtree uses the pre-order next(). A copy clones a whole tree without
 * recursion: the outermost copy constructor drives an explicit stack, and a thread-local flag
 * stops the clones it makes from copying their own children. A CloneMap built afterwards lets each
 * copied node point its references at the copies. Searches by name or id walk from the root or
 * from a given node.
 */
#include <hgr/Node.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace hgr {

Node::Node()
    : m_transform(1.f),
      m_flags(NODE_ENABLED | NODE_CLASS),
      m_cacheSlot(-1),
      m_parent(nullptr),
      m_previous(nullptr),
      m_userData(nullptr),
      m_id(0) {}

namespace {

/// Set while a node copies a tree: the copies made of its descendants then copy no children of their own.
thread_local bool t_copyingTree = false;

}  // namespace

// The copy starts detached, with id 0 and no user data; only the outermost copy adds children
// below it.
Node::Node(const Node& other)
    : lang::Object(other),
      m_transform(other.m_transform),
      m_flags(other.m_flags),
      m_cacheSlot(other.m_cacheSlot),
      m_parent(nullptr),
      m_previous(nullptr),
      m_name(other.m_name),
      m_userData(nullptr),
      m_id(0) {
  // While the flag is set, this node is a clone made by the walk below, and that walk links its
  // children for it. A source without children has nothing to walk.
  if (t_copyingTree || !other.m_child) return;
  // The flag is set in a constructor and cleared in a destructor, so it is also cleared when a
  // clone throws out of the walk.
  struct Flag {
    Flag() { t_copyingTree = true; }
    ~Flag() { t_copyingTree = false; }
  } flag;
  // Each source node waits with its copy until its children are copied. linkTo inserts in front, so the
  // children are cloned from the last one backwards to keep the source's order.
  lang::Array<std::pair<const Node*, Node*>> pending;
  // An explicit stack of (source, copy) pairs replaces recursion, so a deep tree cannot exhaust
  // the call stack.
  pending.add(std::make_pair(&other, this));
  while (pending.size() > 0) {
    const std::pair<const Node*, Node*> at = pending.last();
    pending.resize(pending.size() - 1);
    Node* last = at.first->m_child.ptr();
    while (last && last->m_next) last = last->m_next.ptr();
    // Source children A, B, C are cloned as C, B, A. Each linkTo puts its copy first, so the copy
    // ends up with A, B, C.
    for (const Node* child = last; child; child = child->m_previous) {
      Node* copy = child->clone();
      // clone() gives null for abstract classes; that child and its whole subtree are left out of
      // the copy.
      if (!copy) continue;
      copy->linkTo(at.second);
      // Only a child with children of its own needs its copy to receive children later.
      if (child->m_child) pending.add(std::make_pair(child, copy));
    }
  }
  // The map is built only once every copy exists. Remapping starts at the first child, so every
  // node below the copy is visited but the copy itself is not.
  const CloneMap copies(other, *this);
  for (Node* node = m_child.ptr(); node; node = node->next(this)) node->remapClonedNodes(copies);
}

Node::CloneMap::CloneMap(const Node& source, Node& copy) {
  lang::Array<std::pair<const Node*, Node*>> pending;
  pending.add(std::make_pair(&source, &copy));
  while (pending.size() > 0) {
    const std::pair<const Node*, Node*> at = pending.last();
    pending.resize(pending.size() - 1);
    m_copies.add(at);
    const Node* from = at.first->m_child.ptr();
    for (Node* to = at.second->m_child.ptr(); to; to = to->m_next.ptr()) {
      while (from && (from->classId() != to->classId() || from->m_name != to->m_name)) from = from->m_next.ptr();
      // Running out of source children ends the matching at this level.
      if (!from) break;
      pending.add(std::make_pair(from, to));
      from = from->m_next.ptr();
    }
  }
  // Sorting with std::less gives a total order on pointers, which the binary search in copyOf
  // needs.
  std::sort(m_copies.begin(), m_copies.end(),
            [](const std::pair<const Node*, Node*>& a, const std::pair<const Node*, Node*>& b) {
              return std::less<const Node*>()(a.first, b.first);
            });
}

Node* Node::CloneMap::copyOf(const Node* source) const {
  const std::pair<const Node*, Node*>* at = std::lower_bound(
      m_copies.begin(), m_copies.end(), source, [](const std::pair<const Node*, Node*>& entry, const Node* key) {
        return std::less<const Node*>()(entry.first, key);
      });
  // lower_bound finds the first entry not below source; that entry is the copy only when its
  // source is exactly that node.
  return at != m_copies.end() && at->first == source ? at->second : nullptr;
}

void Node::remapClonedNodes(const CloneMap&) {}

Node::~Node() {
  // A node with a parent is held by that parent's chain, so a node being destroyed is a root. Its children
  // go without recursion: a child about to die first hands its own children up to this node, so that every
  // node dies childless whatever the depth of the tree. A child held elsewhere leaves with its subtree.
  while (Node* child = m_child.ptr()) {
    // With root R, child A and grandchild B, B is linked to R first, so R's children become B, A.
    // B then unlinks childless and dies, and A follows. A child with another reference leaves with
    // its subtree intact.
    if (child->m_child && child->references() == 1)
      child->m_child->linkTo(this);
    else
      child->unlink();
  }
}

Node* Node::clone() const { return new Node(*this); }

void Node::printHierarchy() const {
  lang::Debug::printf("---------------------------------------------------------\n");
  lang::String indent;
  // The indent counts every ancestor up to the real root, so a subtree below the root starts
  // already indented.
  for (const Node* node = this; node; node = node->next(this)) {
    indent.assign(4 * node->depth(), ' ');
    lang::Debug::printf("%s%s\n", indent.c_str(), node->m_name.c_str());
  }
}

math::float3x4 Node::worldTransform() const {
  math::float3x4 world = m_transform;
  // Parent transforms multiply on the left, nearest parent first, so the result is root-most times
  // ... times local. The cost grows with depth.
  for (const Node* p = m_parent; p; p = p->m_parent) world = p->m_transform * world;
  return world;
}

void Node::lookAt(const math::float3& target, const math::float3& up) {
  // The parent's inverse turns the wanted world transform back into one relative to the parent.
  const math::float3x4 parentInverse = m_parent ? m_parent->worldTransform().inverse() : math::float3x4(1.f);
  const math::float3 position = worldTransform().translation();
  math::float3 direction = target - position;
  const float lengthSquared = math::dot(direction, direction);
  // The squared distance is compared, so 1e-10 means a target within 1e-5.
  if (lengthSquared < 1e-10f) return;
  direction = direction / std::sqrt(lengthSquared);
  math::float3x3 rotation(1.f);
  rotation.generateOrthonormalBasisFromZ(direction, up);
  // The rotation replaces any scale, and the world position is kept before the conversion to
  // parent space.
  m_transform = parentInverse * math::float3x4(rotation, position);
}

void Node::lookAt(const Node* target, const math::float3& up) { lookAt(target->worldTransform().translation(), up); }

void Node::linkTo(Node* parent) {
  if (!parent) lang::throwError(lang::Exception(lang::Format("Cannot link node \"{0}\" to a null parent.", m_name)));
  // Only a node with children can have the parent in its subtree.
  if (parent == this || (m_child && parent->hasParent(this)))
    lang::throwError(lang::Exception(lang::Format(
        "Cannot link node \"{0}\" under \"{1}\", which lies in its own subtree.", m_name, parent->m_name)));
  lang::Ptr<Node> hold(this);  // the old parent's chain may hold the only reference
  // Unlinking first matters when the node is already the parent's first child: the head moves to
  // its sibling before it is read below.
  unlink();
  // Insertion in front takes constant time, and the node keeps its own subtree.
  m_next = parent->m_child;
  if (m_next) m_next->m_previous = this;
  m_parent = parent;
  parent->m_child = this;
}

void Node::unlink() {
  if (!m_parent) return;
  // detach clears the counted link that may hold the node's last reference; the local hold keeps
  // the node alive until the function returns.
  lang::Ptr<Node> hold(this);
  detach();
}

void Node::detach() {
  // A first child is held by the parent's child link; any other child is held by its previous
  // sibling's next link, so m_previous is set in that case.
  if (m_parent->m_child.ptr() == this) {
    m_parent->m_child = m_next;
    if (m_next) m_next->m_previous = nullptr;
  } else {
    m_previous->m_next = m_next;
    if (m_next) m_next->m_previous = m_previous;
  }
  m_parent = nullptr;
  // Clearing m_next makes the detached node release its former next sibling.
  m_next = nullptr;
  m_previous = nullptr;
}

Node* Node::root() const {
  const Node* node = this;
  while (node->m_parent) node = node->m_parent;
  return const_cast<Node*>(node);
}

int Node::depth() const {
  int n = 0;
  for (const Node* p = m_parent; p; p = p->m_parent) ++n;
  return n;
}

bool Node::hasParent(const Node* node) const {
  for (const Node* p = m_parent; p; p = p->m_parent)
    if (p == node) return true;
  return false;
}

// With root R, children A (which has child A1) and B, the walk is R, A, A1, B, then null. From A1
// the climb finds A's sibling B; from B the climb stops at R without leaving the subtree.
Node* Node::next(const Node* root) const {
  if (m_child) return m_child.ptr();
  // A root without children ends the walk, so the root's own siblings are never visited.
  if (this == root) return nullptr;
  if (m_next) return m_next.ptr();
  for (const Node* p = m_parent; p && p != root; p = p->m_parent)
    if (p->m_next) return p->m_next.ptr();
  return nullptr;
}

void Node::setEnabled(bool enabled) {
  if (enabled)
    m_flags = static_cast<unsigned short>(m_flags | NODE_ENABLED);
  else
    m_flags = static_cast<unsigned short>(m_flags & ~NODE_ENABLED);
}

void Node::setEnabledHierarchy(bool enabled) {
  for (Node* node = this; node; node = node->next(this)) node->setEnabled(enabled);
}

void Node::setClassId(NodeClassId id) {
  // Class id values are already shifted, so they are masked into the class bits without shifting;
  // all other flag bits stay as they are.
  m_flags = static_cast<unsigned short>((m_flags & ~NODE_CLASSID) | (int(id) & NODE_CLASSID));
}

bool Node::isVisualClass() const {
  const int id = classId();
  return id >= VISUAL_RANGE_FIRST && id <= VISUAL_RANGE_LAST;
}

// The first match in pre-order wins, so for a name used twice the node nearer the start of the
// walk is returned.
Node* Node::findByName(const Node* start, const lang::String& name) {
  for (const Node* node = start; node; node = node->next(start))
    if (node->m_name == name) return const_cast<Node*>(node);
  return nullptr;
}

Node* Node::findNodeByName(const lang::String& name) const { return findByName(root(), name); }

Node* Node::findNodeByNameFromSubtree(const lang::String& name) { return findByName(this, name); }

Node* Node::getNodeByName(const lang::String& name) const {
  Node* node = findNodeByName(name);
  if (!node)
    lang::throwError(
        lang::Exception(lang::Format("Node named \"{0}\" not found in scene \"{1}\".", name, root()->m_name)));
  return node;
}

Node* Node::getNodeByNameFromSubtree(const lang::String& name) {
  Node* node = findNodeByNameFromSubtree(name);
  if (!node)
    lang::throwError(lang::Exception(lang::Format("Node named \"{0}\" not found in scene \"{1}\".", name, m_name)));
  return node;
}

Node* Node::find(int id) const {
  const Node* start = root();
  for (const Node* node = start; node; node = node->next(start))
    if (node->m_id == id) return const_cast<Node*>(node);
  lang::throwError(
      lang::Exception(lang::Format("Node with id \"{0}\" not found in scene \"{1}\".", id, start->m_name)));
}

}  // namespace hgr
