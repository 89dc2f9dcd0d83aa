#include <stdlib.h>
#include <string.h>
#include <util/Base64.h>

namespace util {

namespace {

char const ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The six bits of an alphabet character; -1 for a byte that may be passed over, -2 for any other byte.
int symbolValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return -1;
  return -2;
}

}  // namespace

char* Base64::encode(char const* data, int size) {
  if (size <= 0 || !data) return nullptr;
  size_t groups = (size_t(size) + 2) / 3;
  char* out = static_cast<char*>(malloc(groups * 4 + 1));
  if (!out) return nullptr;
  unsigned char const* in = reinterpret_cast<unsigned char const*>(data);
  char* p = out;
  int i = 0;
  for (; i + 2 < size; i += 3) {
    unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
    *p++ = ALPHABET[v >> 18 & 63];
    *p++ = ALPHABET[v >> 12 & 63];
    *p++ = ALPHABET[v >> 6 & 63];
    *p++ = ALPHABET[v & 63];
  }
  if (i < size) {
    unsigned v = unsigned(in[i]) << 16 | (i + 1 < size ? unsigned(in[i + 1]) << 8 : 0u);
    *p++ = ALPHABET[v >> 18 & 63];
    *p++ = ALPHABET[v >> 12 & 63];
    *p++ = i + 1 < size ? ALPHABET[v >> 6 & 63] : '=';
    *p++ = '=';
  }
  *p = 0;
  return out;
}

char* Base64::encode(char const* text) { return text ? encode(text, int(strlen(text))) : nullptr; }

char* Base64::decode(char const* text, int size, int* length) {
  if (length) *length = 0;
  if (!text || size < 0) return nullptr;
  char* out = static_cast<char*>(malloc(size_t(size) + 1));
  if (!out) return nullptr;
  unsigned char const* in = reinterpret_cast<unsigned char const*>(text);
  int symbols = 0;  // alphabet characters decoded so far
  int padding = 0;  // "=" seen so far
  int written = 0;
  unsigned bits = 0;
  bool valid = true;
  for (int i = 0; valid && i < size && in[i] != 0; ++i) {
    unsigned char c = in[i];
    if (c == '=') {
      // Padding completes the last group, which must hold two or three symbols; nothing but more padding
      // and white space may follow it.
      int group = symbols % 4;
      valid = (padding > 0 || group == 2 || group == 3) && group + padding < 4;
      ++padding;
      continue;
    }
    int v = symbolValue(c);
    if (v == -1) continue;
    if (v < 0 || padding > 0) {
      valid = false;
      break;
    }
    bits = bits << 6 | unsigned(v);
    switch (symbols++ % 4) {
      case 1:
        out[written++] = char(bits >> 4 & 0xff);
        break;
      case 2:
        out[written++] = char(bits >> 2 & 0xff);
        break;
      case 3:
        out[written++] = char(bits & 0xff);
        bits = 0;
        break;
      default:
        break;
    }
  }
  // A group of one symbol holds less than a byte, and padding that is there must complete its group.
  if (symbols % 4 == 1 || (padding > 0 && symbols % 4 + padding != 4)) valid = false;
  if (!valid) {
    free(out);
    return nullptr;
  }
  out[written] = 0;
  if (length) *length = written;
  return out;
}

char* Base64::decode(char const* text) { return text ? decode(text, int(strlen(text))) : nullptr; }

}  // namespace util
