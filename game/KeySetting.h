#pragma once

// The game's two AES keys are settings read at run time from files of the data tree, each holding 64
// hexadecimal digits (surrounding white space ignored). No key is compiled in, and no key value ever reaches
// a message, a log or a file: errors name the setting only.

#include <lang/Array.h>
#include <lang/String.h>

class KeySetting {
 public:
  /// Bytes of a key: AES-256.
  static constexpr int KEY_BYTES = 32;
  /// The longest key file accepted: the digits with generous room for white space.
  static constexpr int MAX_FILE_BYTES = 4096;

  /// The 32 key bytes of the file at path. Throws lang::Exception "Key setting {name} is missing or
  /// unreadable ({path})" when the file does not open or read, and "Key setting {name} must hold 64
  /// hexadecimal digits ({path})" when its text is anything else.
  static lang::Array<unsigned char> read(const lang::String& path, const char* name);

  /// The 32 bytes of a text of 64 hexadecimal digits between optional white space; false (and key left
  /// alone) for any other text.
  static bool parse(const char* text, int length, lang::Array<unsigned char>& key);
};
