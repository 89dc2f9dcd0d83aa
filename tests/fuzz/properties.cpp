// Property texts ("key = value" lines, "--" comments): parsed, then every key read with each typed getter.

#include <io/PropertyParser.h>
#include <lang/String.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstddef>
#include <cstdint>

// Parses fuzz bytes as property text and, if the parser accepts it, reads each pair's key back
// through the string, integer, four-float and boolean getters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  lang::String text;
  text.append(reinterpret_cast<const char*>(data), static_cast<int>(size));
  io::PropertyParser parser;
  try {
    parser.reset(text, "fuzz");
  } catch (const lang::Throwable&) {
    return 0;
  }
  for (const io::PropertyParser::Pair& pair : parser.pairs()) {
    const char* key = pair.key.c_str();
    // Unlike the typed getters below, this call has no try, so any throw from it escapes the
    // fuzzer as a crash.
    parser.getString(key);
    try {
      parser.getInt(key);
    } catch (const lang::Throwable&) {
    }
    try {
      parser.getFloat4(key);
    } catch (const lang::Throwable&) {
    }
    try {
      parser.getBoolean(key);
    } catch (const lang::Throwable&) {
    }
  }
  return 0;
}
