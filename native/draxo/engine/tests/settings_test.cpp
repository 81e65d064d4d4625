#include "native/draxo/engine/settings.h"

#include <gtest/gtest.h>

namespace korvel::core::engine {
namespace {

struct DescribeCase {
  const char* name;
  Settings settings;
  const char* want;
};

TEST(SettingsTest, DescribeWritesFieldsInOrderAndOnlyWhenSet) {
  const DescribeCase cases[] = {
      {"nothing", {}, "carriers="},
      {"carriers only", {.Carriers = {"192.0.2.10"}}, "carriers=192.0.2.10"},
      {"everything",
       {.Carriers = {"203.0.113.7", "2001:db8::7"},
        .TunnelIPv6 = "fd00::2",
        .MTU = 1420,
        .DNS = {"10.203.0.1"},
        .LUID = 18446744073709551615ull},
       "carriers=203.0.113.7,2001:db8::7 tunnel6=fd00::2 mtu=1420 dns=10.203.0.1 luid=18446744073709551615"},
      {"zero and negative mtu left out", {.Carriers = {"a"}, .MTU = -5, .DNS = {"d1", "d2"}},
       "carriers=a dns=d1,d2"},
      {"luid alone", {.LUID = 7}, "carriers= luid=7"},
  };
  for (const DescribeCase& c : cases) EXPECT_EQ(c.settings.Describe(), c.want) << c.name;
}

}  // namespace
}  // namespace korvel::core::engine
