#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class LocaleImpl;

/// The user's preferred languages. The TV offers none, so the answer is fixed.
class Locale : public lang::Object {
 public:
  Locale();
  ~Locale() override;

  /// A new array with the one entry "en_EN" on every call.
  lang::Array<lang::String> getPreferedLanguages();

 private:
  lang::Ptr<LocaleImpl> m_impl;
};

}  // namespace pf
