#pragma once

#include <lang/String.h>

struct cJSON;

namespace util {

/// The structural difference of two JSON documents with objects at their roots, as compact JSON text: an
/// object whose members say how to turn the first document into the second. Changed numbers and strings
/// appear with their new values, members only in the second document with their values, members only in
/// the first as null, changed objects as their own differences, and changed arrays whole, all in key
/// order. Equal documents give "{}"; a text that does not parse counts as no document, which also gives
/// "{}".
lang::String diffJSON(char const* oldText, char const* newText);

/// Orders the members of the object and of every object below it by key (objects inside arrays keep their
/// order); a null item is left alone. The sibling links are rebuilt in the new order.
void sortcJSON(cJSON* item);

/// A new object (the caller deletes it) holding the difference of two sorted trees; it may refer to
/// nodes of newTree, so it is written before newTree is deleted.
cJSON* diffcJSON(cJSON* oldTree, cJSON* newTree);

/// Merges two sorted sibling lists into the difference object out.
void iterateThroughPeers(cJSON* oldItem, cJSON* newItem, cJSON* out);

/// strcmp of the keys; a missing key sorts after every key (-1 when only the first has one, 1 when only the
/// second has one, 0 when neither).
int compareItems(cJSON* a, cJSON* b);

/// The difference of two members with the same key (or two array elements) into out.
void diffItems(cJSON* oldItem, cJSON* newItem, cJSON* out);
/// Members of different kinds: the new one, whole.
void diffItemTypes(cJSON* oldItem, cJSON* newItem, cJSON* out);
/// Members of the same kind: a changed number or string with its new value, a changed array whole, a
/// changed object as its own difference; booleans and null add nothing.
void diffItemValues(cJSON* oldItem, cJSON* newItem, cJSON* out);
/// Whether two element lists (given by their first elements) are equal, element by element.
bool areArraysEqual(cJSON* a, cJSON* b);

/// The order of object members: by key, with strcmp.
struct cJSONless {
  bool operator()(cJSON const* a, cJSON const* b) const;
};

}  // namespace util
