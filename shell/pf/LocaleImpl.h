#pragma once

#include <lang/Object.h>

namespace pf {

/// The platform side of pf::Locale; it has nothing to do on the TV.
class LocaleImpl : public lang::Object {
 public:
  LocaleImpl();
  ~LocaleImpl() override;
};

}  // namespace pf
