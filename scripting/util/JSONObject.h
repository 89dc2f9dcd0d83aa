#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

struct cJSON;

namespace util {

/// Read-only view of a node of a parsed JSON tree. Missing members, missing elements and values of other
/// kinds give null, 0 or the given default, never an exception.
///
/// An object made from text owns the tree it parsed. Ownership is shared, never duplicated: copies (by
/// construction or assignment) and the objects the getters hand out hold the same tree, which is deleted
/// once, with the last of them. An object made from a cJSON pointer only views that node; whoever made
/// the tree keeps it alive.
class JSONObject {
 public:
  /// The null object: a view of no node. Its getters give null objects, null texts and 0.
  static JSONObject const nullObject;

  JSONObject();
  /// A view of the node; owns nothing.
  explicit JSONObject(cJSON* item);
  /// Parses the text and owns the tree; the null object when the text does not parse.
  explicit JSONObject(char const* text);
  JSONObject(JSONObject const& other);
  JSONObject& operator=(JSONObject const& other);
  ~JSONObject();

  bool isNull() const { return m_item == nullptr; }
  /// Whether this object holds (a share of) the tree it views.
  bool isOwner() const { return m_tree.ptr() != nullptr; }
  /// The node viewed.
  cJSON* item() const { return m_item; }

  /// The number of elements of an array or members of an object; 0 for the null object.
  int getArraySize() const;
  /// The element or member (sharing this object's tree); the null object when absent.
  JSONObject getObjectAt(int index) const;
  JSONObject getObject(char const* key) const;
  /// The text of a string element or member; null for other kinds or when absent. Valid while the tree is.
  char const* getStringAt(int index) const;
  char const* getString(char const* key) const;
  /// The integer value of a number element or member; else 0, or the given default.
  int getIntAt(int index) const;
  int getInt(char const* key, int defaultValue) const;
  /// The value of a number element or member as float; else 0, or the given default.
  float getFloatAt(int index) const;
  float getFloat(char const* key, float defaultValue) const;

 private:
  /// A parsed tree, deleted with the last reference.
  class Tree : public lang::Object {
   public:
    explicit Tree(cJSON* root) : m_root(root) {}
    ~Tree() override;

   private:
    cJSON* m_root;
  };

  lang::Ptr<Tree> m_tree;
  cJSON* m_item;

  JSONObject(lang::Ptr<Tree> const& tree, cJSON* item) : m_tree(item ? tree : nullptr), m_item(item) {}
};

}  // namespace util
