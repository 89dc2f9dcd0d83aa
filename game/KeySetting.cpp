/*
 * Reads a key setting file into 32 key bytes. read refuses a file over MAX_FILE_BYTES without
 * reading it, otherwise reads the whole text into a stack buffer; parse trims surrounding white
 * space and turns exactly 64 hexadecimal digits into bytes. Both zero their buffers once the bytes
 * are taken.
 */
#include <KeySetting.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <cctype>
#include <cstring>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast keeps isspace defined for negative chars.
bool isSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Overwrites a buffer that held key text before it is freed.
void wipe(void* data, size_t size) {
  // Volatile stores keep the zeroing from being dropped as writes to memory about to die.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *p++ = 0;
}

}  // namespace

bool KeySetting::parse(const char* text, int length, lang::Array<unsigned char>& key) {
  int begin = 0, end = length;
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  // After trimming, 63 or 65 characters are refused here.
  if (end - begin != 2 * KEY_BYTES) return false;
  unsigned char bytes[KEY_BYTES];
  for (int i = 0; i < KEY_BYTES; ++i) {
    int high = hexValue(text[begin + 2 * i]);
    int low = hexValue(text[begin + 2 * i + 1]);
    if (high < 0 || low < 0) {
      wipe(bytes, sizeof(bytes));
      return false;
    }
    // Worked example: "3f" gives 3 * 16 + 15 = 63.
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  key.resize(KEY_BYTES);
  memcpy(key.data(), bytes, KEY_BYTES);
  wipe(bytes, sizeof(bytes));
  return true;
}

lang::Array<unsigned char> KeySetting::read(const lang::String& path, const char* name) {
  char text[MAX_FILE_BYTES];
  int length = 0;
  bool readable = true;
  try {
    io::FileInputStream in(path);
    int available = in.available();
    if (available < 0 || available > MAX_FILE_BYTES) {
      // Too long to be a key: report it as malformed below, without reading it.
      length = -1;
    } else {
      length = available > 0 ? in.read(text, available) : 0;
      if (length != available) readable = false;
    }
  } catch (const lang::Exception&) {
    readable = false;
  }
  if (!readable)
    lang::throwError(lang::Exception(lang::Format("Key setting {0} is missing or unreadable ({1})", name, path)));
  lang::Array<unsigned char> key;
  // A length of -1 skips parse and yields the malformed-key error.
  bool parsed = length >= 0 && parse(text, length, key);
  wipe(text, sizeof(text));
  if (!parsed)
    lang::throwError(
        lang::Exception(lang::Format("Key setting {0} must hold 64 hexadecimal digits ({1})", name, path)));
  return key;
}
