#pragma once

#include <lang/Hashtable.h>
#include <lang/String.h>

namespace hgr {

/// The free property texts of one scene's objects, keyed by node name. Each text is a property set in the
/// syntax io::PropertyParser reads ("key=value" pairs ended by a line end or ';', "--" comments). A name
/// that is not in the set yields the empty text.
class UserPropertySet : public lang::Hashtable<lang::String, lang::String> {
 public:
  /// An empty set without buckets.
  UserPropertySet();
  /// An empty set; a capacity above 0 allocates lang::Hashtable_getLargerInt(capacity) buckets up front.
  explicit UserPropertySet(int capacity);

  /// Throws lang::Exception "\"{0}\" has unsupported type of property: {1}={2}" for the first property of
  /// any entry (in table order) whose key is none of the count names. Keys are compared as parsed, that is
  /// in lower case, so only lower-case names can match. A text that does not parse throws the parser's
  /// io::IOException, naming the entry. Changes nothing.
  void check(const char** names, int count) const;
};

}  // namespace hgr
