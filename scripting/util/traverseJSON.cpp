#include <cjson/cJSON.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <util/traverseJSON.h>

namespace util {

void traverseJSON(cJSON const* root, JSONVisitor& visitor) {
  if (!root) return;
  visitor.start();
  traverseJSONItem(root->child, visitor);
  visitor.end();
}

void traverseJSON(char const* text, JSONVisitor& visitor) {
  if (!text) return;
  char const* failedAt = nullptr;
  cJSON* root = cJSON_ParseWithOpts(text, &failedAt, 0);
  if (!root) {
    lang::throwError(lang::Exception(lang::Format("JSON parsing failed here: {0}", failedAt ? failedAt : text)));
  }
  struct Guard {
    cJSON* tree;
    ~Guard() { cJSON_Delete(tree); }
  } guard{root};
  traverseJSON(root, visitor);
}

void traverseJSONItem(cJSON* item, JSONVisitor& visitor) {
  for (; item; item = item->next) {
    char const* key = item->string;
    switch (item->type & 0xff) {
      case cJSON_False:
        visitor.visit(key, false);
        break;
      case cJSON_True:
        visitor.visit(key, true);
        break;
      case cJSON_NULL:
        visitor.visit(key);
        break;
      case cJSON_Number:
        visitor.visit(key, item->valuedouble);
        break;
      case cJSON_String:
        visitor.visit(key, static_cast<char const*>(item->valuestring));
        break;
      case cJSON_Array:
        visitor.startArray(key);
        traverseJSONItem(item->child, visitor);
        visitor.endArray();
        break;
      case cJSON_Object:
        visitor.startObject(key);
        traverseJSONItem(item->child, visitor);
        visitor.endObject();
        break;
      default:
        break;
    }
  }
}

}  // namespace util
