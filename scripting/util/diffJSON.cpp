#include <cjson/cJSON.h>
#include <string.h>
#include <util/JSONWriter.h>
#include <util/diffJSON.h>
#include <util/traverseJSON.h>

#include <algorithm>
#include <vector>

namespace util {

namespace {

int kind(cJSON const* item) { return item->type & 0xff; }

/// Adds the item to out under key, or as an element when there is no key.
void addItem(cJSON* out, char const* key, cJSON* item) {
  if (key)
    cJSON_AddItemToObject(out, key, item);
  else
    cJSON_AddItemToArray(out, item);
}

/// Adds a reference to the item to out under key, or as an element when there is no key.
void addReference(cJSON* out, char const* key, cJSON* item) {
  if (key)
    cJSON_AddItemReferenceToObject(out, key, item);
  else
    cJSON_AddItemReferenceToArray(out, item);
}

}  // namespace

bool cJSONless::operator()(cJSON const* a, cJSON const* b) const {
  return strcmp(a->string ? a->string : "", b->string ? b->string : "") < 0;
}

void sortcJSON(cJSON* item) {
  if (!item) return;
  std::vector<cJSON*> children;
  for (cJSON* child = item->child; child; child = child->next) {
    if (kind(child) == cJSON_Object) sortcJSON(child);
    children.push_back(child);
  }
  if (kind(item) != cJSON_Object || children.empty()) return;
  std::sort(children.begin(), children.end(), cJSONless());
  // Both links are rebuilt: the parser keeps the last child in the first child's prev link, and appending
  // to the object relies on it.
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->next = i + 1 < children.size() ? children[i + 1] : nullptr;
    children[i]->prev = i > 0 ? children[i - 1] : children.back();
  }
  item->child = children.front();
}

cJSON* diffcJSON(cJSON* oldTree, cJSON* newTree) {
  cJSON* out = cJSON_CreateObject();
  if (oldTree && newTree) iterateThroughPeers(oldTree->child, newTree->child, out);
  return out;
}

int compareItems(cJSON* a, cJSON* b) {
  char const* ka = a ? a->string : nullptr;
  char const* kb = b ? b->string : nullptr;
  if (ka && kb) return strcmp(ka, kb);
  if (ka) return -1;
  if (kb) return 1;
  return 0;
}

void iterateThroughPeers(cJSON* oldItem, cJSON* newItem, cJSON* out) {
  for (;;) {
    while (newItem && (!oldItem || compareItems(newItem, oldItem) < 0)) {
      addReference(out, newItem->string, newItem);
      newItem = newItem->next;
    }
    if (!oldItem && !newItem) return;
    if (oldItem && newItem && compareItems(oldItem, newItem) == 0) {
      diffItems(oldItem, newItem, out);
      oldItem = oldItem->next;
      newItem = newItem->next;
    } else {
      addItem(out, oldItem->string, cJSON_CreateNull());
      oldItem = oldItem->next;
    }
  }
}

void diffItems(cJSON* oldItem, cJSON* newItem, cJSON* out) {
  if (kind(oldItem) == kind(newItem))
    diffItemValues(oldItem, newItem, out);
  else
    diffItemTypes(oldItem, newItem, out);
}

void diffItemTypes(cJSON*, cJSON* newItem, cJSON* out) {
  // An array element has no key: it goes in as an element, so that arrays differing in the kind of an
  // element do not compare equal.
  addReference(out, newItem->string, newItem);
}

void diffItemValues(cJSON* oldItem, cJSON* newItem, cJSON* out) {
  switch (kind(newItem)) {
    case cJSON_Number:
      if (oldItem->valuedouble != newItem->valuedouble)
        addItem(out, newItem->string, cJSON_CreateNumber(newItem->valuedouble));
      break;
    case cJSON_String:
      if (strcmp(oldItem->valuestring, newItem->valuestring) != 0)
        addItem(out, newItem->string, cJSON_CreateString(newItem->valuestring));
      break;
    case cJSON_Array:
      if (!areArraysEqual(oldItem->child, newItem->child)) addReference(out, newItem->string, newItem);
      break;
    case cJSON_Object: {
      cJSON* inner = cJSON_CreateObject();
      iterateThroughPeers(oldItem->child, newItem->child, inner);
      if (inner->child)
        addItem(out, oldItem->string, inner);
      else
        cJSON_Delete(inner);
      break;
    }
    default:
      break;
  }
}

bool areArraysEqual(cJSON* a, cJSON* b) {
  for (; a && b; a = a->next, b = b->next) {
    cJSON* scratch = cJSON_CreateArray();
    diffItems(a, b, scratch);
    bool same = scratch->child == nullptr;
    cJSON_Delete(scratch);
    if (!same) return false;
  }
  return !a && !b;
}

lang::String diffJSON(char const* oldText, char const* newText) {
  cJSON* oldTree = oldText ? cJSON_Parse(oldText) : nullptr;
  cJSON* newTree = newText ? cJSON_Parse(newText) : nullptr;
  sortcJSON(oldTree);
  sortcJSON(newTree);
  cJSON* diff = diffcJSON(oldTree, newTree);
  JSONWriter writer;
  traverseJSON(diff, writer);
  cJSON_Delete(diff);
  cJSON_Delete(oldTree);
  cJSON_Delete(newTree);
  return writer.getText();
}

}  // namespace util
