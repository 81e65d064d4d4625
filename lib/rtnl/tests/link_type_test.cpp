// The interface type of Linux links, the one map behind the host port's LUIDs and the
// tunnel core's platform facts.

#include "lib/rtnl/link_type.h"

#include <gtest/gtest.h>

#include "lib/rtnl/tests/link_cases.h"

namespace korvel::rtnl {
namespace {

TEST(LinkType, EveryKindOfLinkHasItsType) {
  for (const auto& c : korvel::testing::linkTypeCases()) {
    EXPECT_EQ(static_cast<std::uint32_t>(interfaceTypeOf(c.link)), static_cast<std::uint32_t>(c.type)) << c.name;
  }
}

}  // namespace
}  // namespace korvel::rtnl
