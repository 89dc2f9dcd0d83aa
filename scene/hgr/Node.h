#pragma once
// The base of every object of a 3D scene: grouping nodes, cameras, lights, dummies, the scene root and all
// visuals. Nodes form a tree of reference-counted objects, each with a transform relative to its parent.
// A parent owns its first child and every child owns its next sibling (counted links); parent and previous-
// sibling links are plain pointers, so the tree holds no reference cycle and a parent keeps its subtree
// alive. Every loop over a subtree is the depth-first pre-order walk of next():
//
//   for (Node* n = root; n; n = n->next(root)) ...
//
// Node classes are told apart by the class id kept in the flags word, not by run-time type information.

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <utility>

namespace hgr {

class Node : public lang::Object {
 public:
  /// Class ids, stored already shifted into flag bits 4 to 8. The most derived constructor sets its own.
  enum NodeClassId {
    NODE_CLASS = 0,
    CAMERA_CLASS = 16,
    CONSOLE_CLASS = 32,
    DUMMY_CLASS = 48,
    LIGHT_CLASS = 64,
    SCENE_CLASS = 80,
    LINES_CLASS = 96,
    MESH_CLASS = 112,
    VISUAL_CLASS = 128,
    PARTICLESYSTEM_CLASS = 144
  };

  /// Bits of the flags word. Bits without a meaning here are kept as they are (scene files store the word).
  enum NodeFlags {
    /// The node takes part in drawing and collection.
    NODE_ENABLED = 0x1,
    /// Light type of a light node (two bits).
    NODE_LIGHTTYPE = 0xc,
    /// The class id.
    NODE_CLASSID = 0x1f0,
    /// A visual's bound box is given in world space instead of the node's own space.
    NODE_BOUNDWORLD = 0x200
  };

  /// First and last class id of the visual range: cameras collect exactly the enabled nodes in it.
  static constexpr int VISUAL_RANGE_FIRST = LINES_CLASS;
  static constexpr int VISUAL_RANGE_LAST = PARTICLESYSTEM_CLASS;

  /// The caller's attachment to a node; the node stores the pointer and never frees it.
  class UserData {
   public:
    virtual ~UserData() {}
  };

  /// The copies of the nodes of a copied tree, by their source nodes.
  class CloneMap {
   public:
    /// Pairs the nodes of source's subtree with those of copy's, a copy made of it: both trees are walked
    /// together, each copied child matched with the next source child of the same class id and name (a
    /// source child whose clone() made nothing is passed over).
    CloneMap(const Node& source, Node& copy);
    /// The copy of source; null when source is no node of the copied tree.
    Node* copyOf(const Node* source) const;

   private:
    /// Sorted by source node.
    lang::Array<std::pair<const Node*, Node*>> m_copies;
  };

  /// A detached, enabled node of class NODE_CLASS: identity transform, cache slot -1, id 0, empty name.
  Node();
  /// Copies transform, flags, cache slot and name, and clones the children in their order, without
  /// recursion whatever the depth of the tree. Once the whole tree is copied, every node below the copy
  /// gets remapClonedNodes, so that what they refer to inside the tree is the copy's own. The copy has id
  /// 0, no user data and no parent.
  Node(const Node& other);
  /// Unlinks the node from its parent and unlinks its children (each is destroyed unless held elsewhere).
  ~Node() override;

  /// A deep copy of the node and its subtree, of the node's own class; null for abstract classes.
  virtual Node* clone() const;
  /// Prints the subtree's names through lang::Debug::printf, indented four spaces per ancestor.
  virtual void printHierarchy() const;

  // Transform.

  /// Replaces the transform relative to the parent.
  void setTransform(const math::float3x4& transform) { m_transform = transform; }
  /// Replaces the linear part of the transform.
  void setRotation(const math::float3x3& rotation) { m_transform.setRotation(rotation); }
  /// Replaces the translation of the transform.
  void setPosition(const math::float3& position) { m_transform.setTranslation(position); }
  /// The transform relative to the parent.
  const math::float3x4& transform() const { return m_transform; }
  /// The translation of the transform relative to the parent.
  math::float3 position() const { return m_transform.translation(); }
  /// The transform from the node's space to the root's space, computed afresh from the parent chain.
  math::float3x4 worldTransform() const;
  /// Turns the node's +Z axis toward the world point target, keeping its world position; any scale is lost.
  /// A target closer than 1e-5 leaves the transform unchanged.
  void lookAt(const math::float3& target, const math::float3& up);
  /// The same toward the world position of another node.
  void lookAt(const Node* target, const math::float3& up);

  // Hierarchy.

  /// Makes the node the first child of parent, moving it with its subtree from any previous parent.
  /// Throws lang::Exception when parent is null, the node itself or one of its descendants.
  void linkTo(Node* parent);
  /// Detaches the node from its parent; nothing happens for a root. The node is destroyed here when the
  /// parent's chain held its last reference.
  void unlink();
  /// The topmost ancestor, or the node itself.
  Node* root() const;
  /// The number of ancestors (0 for a root).
  int depth() const;
  /// True when node is one of this node's ancestors (the node itself does not count).
  bool hasParent(const Node* node) const;
  /// The node after this one in the depth-first pre-order walk of root's subtree; null at its end.
  Node* next(const Node* root) const;
  /// The parent; null for a root.
  Node* parent() const { return m_parent; }
  /// The first child; null for a leaf.
  Node* firstChild() const { return m_child.ptr(); }
  /// The next sibling; null for a last child.
  Node* nextSibling() const { return m_next.ptr(); }
  /// The previous sibling; null for a first child.
  Node* previousSibling() const { return m_previous; }

  // State and identity.

  /// Sets or clears the enabled bit.
  void setEnabled(bool enabled);
  /// Sets or clears the enabled bit of the node and of every node in its subtree.
  void setEnabledHierarchy(bool enabled);
  /// True when the enabled bit is set.
  bool enabled() const { return (m_flags & NODE_ENABLED) != 0; }
  /// Replaces the class id bits with id.
  void setClassId(NodeClassId id);
  /// The class id (the flags masked with NODE_CLASSID).
  NodeClassId classId() const { return NodeClassId(m_flags & NODE_CLASSID); }
  /// True when the class id lies in the visual range (lines, meshes, visuals, particle systems).
  bool isVisualClass() const;
  /// The whole flags word.
  unsigned short flags() const { return m_flags; }
  /// Replaces the whole flags word, class id included.
  void setFlags(unsigned short flags) { m_flags = flags; }
  /// Sets the application's numeric id.
  void setID(int id) { m_id = id; }
  /// The application's numeric id; 0 unless set.
  int id() const { return m_id; }
  /// Sets the caller's attachment; the node does not own it.
  void setUserData(UserData* data) { m_userData = data; }
  /// The caller's attachment; null unless set.
  UserData* userData() const { return m_userData; }
  /// Sets the node's name.
  void setName(const lang::String& name) { m_name = name; }
  /// The node's name; empty unless set.
  const lang::String& name() const { return m_name; }
  /// Sets the index of the node's world transform in a camera's transform cache.
  void setTransformCacheSlot(int slot) { m_cacheSlot = slot; }
  /// The index of the node's world transform in the last camera pass's cache; -1 before any.
  int transformCacheSlot() const { return m_cacheSlot; }

  // Search. Names compare as whole byte strings, case-sensitive.

  /// The first node of the whole tree (from root()) named name, in walk order; null when there is none.
  Node* findNodeByName(const lang::String& name) const;
  /// The first node of this node's subtree named name; null when there is none.
  Node* findNodeByNameFromSubtree(const lang::String& name);
  /// As findNodeByName; throws lang::Exception naming the tree's root when there is none.
  Node* getNodeByName(const lang::String& name) const;
  /// As findNodeByNameFromSubtree; throws lang::Exception naming this node when there is none.
  Node* getNodeByNameFromSubtree(const lang::String& name);
  /// The first node of the whole tree whose id equals id; throws lang::Exception when there is none.
  Node* find(int id) const;

  Node& operator=(const Node&) = delete;

 protected:
  /// Points what the node refers to among the nodes of a tree just copied at their copies; the node is
  /// itself a copy in that tree. The base refers to no nodes and does nothing.
  virtual void remapClonedNodes(const CloneMap& copies);

 private:
  math::float3x4 m_transform;
  unsigned short m_flags;
  // A whole int, so that a camera pass can cache any number of nodes.
  int m_cacheSlot;
  Node* m_parent;
  lang::Ptr<Node> m_child;
  lang::Ptr<Node> m_next;
  Node* m_previous;
  lang::String m_name;
  UserData* m_userData;
  int m_id;

  void detach();
  static Node* findByName(const Node* start, const lang::String& name);
};

}  // namespace hgr
