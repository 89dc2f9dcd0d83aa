/*
 * Classifies characters with the C ctype functions for values 0 to 127 only; any other value,
 * negatives included, falls in no class.
 */
#include <lang/Character.h>

#include <cctype>

namespace lang {

bool Character::isWhitespace(int c) { return c >= 0 && c < 128 && isspace(c); }
bool Character::isUpperCase(int c) { return c >= 0 && c < 128 && isupper(c); }
bool Character::isLowerCase(int c) { return c >= 0 && c < 128 && islower(c); }
bool Character::isLetter(int c) { return c >= 0 && c < 128 && isalpha(c); }

}  // namespace lang
