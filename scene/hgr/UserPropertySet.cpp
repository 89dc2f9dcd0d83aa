/*
 * Checks every property key in the stored texts against a list of allowed names: each entry's text
 * is parsed in turn, and each parsed key is matched linearly against the list.
 */
#include <hgr/UserPropertySet.h>
#include <io/PropertyParser.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace hgr {

UserPropertySet::UserPropertySet() {}

UserPropertySet::UserPropertySet(int capacity) : lang::Hashtable<lang::String, lang::String>(capacity) {}

void UserPropertySet::check(const char** names, int count) const {
  io::PropertyParser parser;
  for (Iterator entry = begin(); entry != end(); ++entry) {
    parser.reset(entry.value(), entry.key());
    for (io::PropertyParser::ConstIterator pair = parser.begin(); pair != parser.end(); ++pair) {
      bool allowed = false;
      // The loop stops at the first equal name; with a count of 0, no key is allowed.
      for (int i = 0; i < count && !allowed; ++i) allowed = strcmp(pair.key(), names[i]) == 0;
      if (!allowed)
        lang::throwError(lang::Exception(
            lang::Format("\"{0}\" has unsupported type of property: {1}={2}", entry.key(), pair.key(), pair.value())));
    }
  }
}

}  // namespace hgr
