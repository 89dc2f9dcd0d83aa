/*
 * Answers with a fixed language list: a fresh one-entry array holding "en_EN" on every call.
 */
#include <pf/Locale.h>
#include <pf/LocaleImpl.h>

namespace pf {

Locale::Locale() : m_impl(new LocaleImpl) {}

Locale::~Locale() {}

lang::Array<lang::String> Locale::getPreferedLanguages() {
  lang::Array<lang::String> languages;
  languages.add("en_EN");
  return languages;
}

}  // namespace pf
