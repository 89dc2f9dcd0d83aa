// Base64 decoding (util::Base64): whatever decodes must encode to a text that decodes to the same bytes.

#include <util/Base64.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  int length = 0;
  char* decoded = util::Base64::decode(reinterpret_cast<const char*>(data), static_cast<int>(size), &length);
  if (!decoded) return 0;
  char* encoded = util::Base64::encode(decoded, length);
  if (length > 0) {
    if (!encoded) abort();
    int again = 0;
    char* redecoded = util::Base64::decode(encoded, static_cast<int>(strlen(encoded)), &again);
    if (!redecoded || again != length || memcmp(redecoded, decoded, size_t(length)) != 0) abort();
    free(redecoded);
  }
  free(encoded);
  free(decoded);
  return 0;
}
