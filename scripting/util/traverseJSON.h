#pragma once

#include <util/JSONVisitor.h>

struct cJSON;

namespace util {

/// Walks a parsed tree: start(), the events of the root's children in order, end(). The root itself gives no
/// event, so an object root and an array root look alike to the visitor. A null tree gives no event at all.
void traverseJSON(cJSON const* root, JSONVisitor& visitor);

/// Parses the text and walks it as above; a null text gives no event. Throws lang::Exception "JSON parsing
/// failed here: {0}" with an excerpt of the text from the point where parsing failed (at most 40 bytes, and
/// "..." when more follows).
void traverseJSON(char const* text, JSONVisitor& visitor);

/// Walks a list of siblings and everything below them, in order.
void traverseJSONItem(cJSON* item, JSONVisitor& visitor);

}  // namespace util
