/*
 * Turns a cJSON tree, or text parsed here, into a depth-first series of JSONVisitor events.
 * traverseJSON brackets the walk with start and end and hands the root's first child to
 * traverseJSONItem. That function loops over siblings and recurses into arrays and objects between
 * the matching start and end events. The text overload owns its parse and throws with a short
 * excerpt when parsing fails.
 */
#include <cjson/cJSON.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <util/traverseJSON.h>

#include <cstring>

namespace util {

void traverseJSON(cJSON const* root, JSONVisitor& visitor) {
  if (!root) return;
  visitor.start();
  traverseJSONItem(root->child, visitor);
  visitor.end();
}

namespace {

/// The text from where parsing failed, cut to EXCERPT_LENGTH bytes (at a character boundary) and marked
/// with "..." when more follows, so that a message never carries a whole document.
lang::String excerpt(char const* at) {
  const size_t EXCERPT_LENGTH = 40;
  // strnlen reads at most 41 bytes, enough to tell whether more than 40 follow without scanning
  // the rest of the document.
  size_t n = strnlen(at, EXCERPT_LENGTH + 1);
  bool cut = n > EXCERPT_LENGTH;
  if (cut) {
    // Steps back over bytes of the form 10xxxxxx so the excerpt does not end inside a multibyte
    // character.
    n = EXCERPT_LENGTH;
    while (n > 0 && (static_cast<unsigned char>(at[n]) & 0xC0) == 0x80) --n;  // not inside a UTF-8 character
  }
  lang::String text;
  text.append(at, int(n));
  if (cut) text += "...";
  return text;
}

}  // namespace

void traverseJSON(char const* text, JSONVisitor& visitor) {
  if (!text) return;
  char const* failedAt = nullptr;
  // The last argument 0 does not require the text to end after the value, so trailing text after a
  // complete value is accepted.
  cJSON* root = cJSON_ParseWithOpts(text, &failedAt, 0);
  if (!root) {
    lang::throwError(
        lang::Exception(lang::Format("JSON parsing failed here: {0}", excerpt(failedAt ? failedAt : text))));
  }
  // The guard deletes the tree also when a visitor throws during the walk.
  struct Guard {
    cJSON* tree;
    ~Guard() { cJSON_Delete(tree); }
  } guard{root};
  traverseJSON(root, visitor);
}

void traverseJSONItem(cJSON* item, JSONVisitor& visitor) {
  for (; item; item = item->next) {
    char const* key = item->string;
    // Masking with 0xff drops cJSON's flag bits such as cJSON_IsReference, so reference nodes are
    // dispatched by their kind.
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
