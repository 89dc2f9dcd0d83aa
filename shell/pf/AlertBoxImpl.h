#pragma once

#include <lang/Object.h>

namespace pf {

/// The platform side of pf::AlertBox; it has nothing to do on the TV.
class AlertBoxImpl : public lang::Object {
 public:
  AlertBoxImpl();
  ~AlertBoxImpl() override;
};

}  // namespace pf
