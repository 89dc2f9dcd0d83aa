// JSON texts through the JSON tools: the walk with the writer and the hash, the tree accessor, and the
// difference of a document with itself.

#include <lang/Throwable.h>
#include <util/JSONHash.h>
#include <util/JSONObject.h>
#include <util/JSONWriter.h>
#include <util/diffJSON.h>
#include <util/traverseJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    util::JSONWriter writer;
    util::traverseJSON(text.c_str(), writer);
    util::JSONHash hash;
    util::traverseJSON(writer.getText().c_str(), hash);
  } catch (const lang::Throwable&) {
  }
  util::diffJSON(text.c_str(), text.c_str());
  util::JSONObject tree(text.c_str());
  for (int i = 0; i < tree.getArraySize() && i < 16; ++i) {
    tree.getStringAt(i);
    tree.getIntAt(i);
    tree.getObjectAt(i).getFloat("a", 0.f);
  }
  return 0;
}
