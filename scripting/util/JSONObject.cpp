/*
 * Wraps nodes of a cJSON tree as read-only views whose getters fall back to null, 0 or a default
 * instead of failing. The text constructor parses and hands the root to a shared Tree. getObject
 * and getObjectAt pass that Tree on to the child views, so the parse stays alive while any of them
 * exists; views built from a raw pointer carry no Tree. Every lookup goes through the
 * null-tolerant helpers below, so chaining getters past a missing member keeps yielding null
 * results.
 */
#include <cjson/cJSON.h>
#include <util/JSONObject.h>

namespace util {

JSONObject const JSONObject::nullObject;

namespace {

cJSON* element(cJSON* item, int index) { return item ? cJSON_GetArrayItem(item, index) : nullptr; }

cJSON* member(cJSON* item, char const* key) { return item && key ? cJSON_GetObjectItem(item, key) : nullptr; }

bool isNumber(cJSON const* item) { return item && item->type == cJSON_Number; }

bool isString(cJSON const* item) { return item && item->type == cJSON_String; }

}  // namespace

JSONObject::Tree::~Tree() { cJSON_Delete(m_root); }

JSONObject::JSONObject() : m_item(nullptr) {}

JSONObject::JSONObject(cJSON* item) : m_item(item) {}

JSONObject::JSONObject(char const* text) : m_item(text ? cJSON_Parse(text) : nullptr) {
  // Only a successful parse gets a Tree; a failed one leaves m_item null with no owner, which is
  // the null object.
  if (m_item) m_tree = new Tree(m_item);
}

JSONObject::JSONObject(JSONObject const& other) = default;

JSONObject& JSONObject::operator=(JSONObject const& other) = default;

JSONObject::~JSONObject() {}

int JSONObject::getArraySize() const { return m_item ? cJSON_GetArraySize(m_item) : 0; }

JSONObject JSONObject::getObjectAt(int index) const {
  if (!m_item) return nullObject;
  // element gives null for an index out of range, and the private constructor then drops the Tree,
  // so a missing child holds no share of the parse.
  return JSONObject(m_tree, element(m_item, index));
}

JSONObject JSONObject::getObject(char const* key) const {
  if (!m_item) return nullObject;
  return JSONObject(m_tree, member(m_item, key));
}

char const* JSONObject::getStringAt(int index) const {
  cJSON* item = element(m_item, index);
  return isString(item) ? item->valuestring : nullptr;
}

char const* JSONObject::getString(char const* key) const {
  cJSON* item = member(m_item, key);
  return isString(item) ? item->valuestring : nullptr;
}

int JSONObject::getIntAt(int index) const {
  cJSON* item = element(m_item, index);
  // Strings, booleans and nulls all read as 0 here, indistinguishable from a stored 0.
  return isNumber(item) ? item->valueint : 0;
}

int JSONObject::getInt(char const* key, int defaultValue) const {
  cJSON* item = member(m_item, key);
  return isNumber(item) ? item->valueint : defaultValue;
}

float JSONObject::getFloatAt(int index) const {
  cJSON* item = element(m_item, index);
  // The double is narrowed to float, so digits beyond float precision are lost.
  return isNumber(item) ? float(item->valuedouble) : 0.f;
}

float JSONObject::getFloat(char const* key, float defaultValue) const {
  cJSON* item = member(m_item, key);
  return isNumber(item) ? float(item->valuedouble) : defaultValue;
}

}  // namespace util
