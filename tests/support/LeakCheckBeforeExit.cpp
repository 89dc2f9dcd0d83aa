// Every test executable checks for leaks when its tests are done (see LeakCheck.h).

#include <gtest/gtest.h>

#include "LeakCheck.h"

namespace {

class LeakCheckBeforeExit : public ::testing::Environment {
 public:
  void TearDown() override { testsupport::checkLeaksNow(); }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new LeakCheckBeforeExit);

}  // namespace
