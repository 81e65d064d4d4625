/*
 * Checks, case by case, which router a tunnel start gets from its features text, its profile and
 * its socket protector. Each case first asks for the configured router, then passes the result to
 * the function that picks the router the tunnel keeps. The two can differ: a start may have no
 * configured router and still keep a plain one without overrides.
 */
#include "native/draxo/localnet/configured_router.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

namespace korvel::core::localnet {
namespace {

class TestProtector final : public netplatform::SocketProtector {
 public:
  bool Protect(int) override { return true; }
  bool LocalNetworkUp() override { return true; }
  std::string LocalDNSServers() override { return "192.168.1.1"; }
  std::string LocalDNSSuffixes() override { return "corp.example"; }
};

const std::string kOneOverride = R"({"local_dns":[{"domain":"corp.lan","resolvers":["192.168.1.53"]}]})";

struct ConfiguredCase {
  std::string label;
  std::string features;
  localRouterProfile profile;
  bool protector;
  // Checked only when no error is expected, as are the override count and `tunnelRouter`.
  bool router;          // a configured router comes back
  std::size_t overrides;
  std::string error;    // the start fails with it
  bool tunnelRouter;    // the tunnel keeps a router
};

class ConfiguredLocalRouterTest : public ::testing::TestWithParam<ConfiguredCase> {
 protected:
  // Declared before the runtime, which is built on it, so that it is destroyed after it.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
};

TEST_P(ConfiguredLocalRouterTest, BuildsTheStartsRouters) {
  const ConfiguredCase& c = GetParam();
  std::shared_ptr<netplatform::SocketProtector> protector;
  if (c.protector) protector = std::make_shared<TestProtector>();
  // No physical dialer is needed, because the test builds routers but dials nothing.
  auto configured = configuredLocalRouter(rt, protector, nullptr, c.features, c.profile);
  if (!c.error.empty()) {
    ASSERT_FALSE(configured.ok());
    EXPECT_EQ(configured.error().message(), c.error);
    return;
  }
  ASSERT_TRUE(configured.ok()) << configured.error();
  ASSERT_EQ(*configured != nullptr, c.router);
  if (*configured) {
    EXPECT_EQ((*configured)->overrides().size(), c.overrides);
  }

  auto kept = tunnelLocalRouter(rt, *configured, protector, nullptr, c.profile);
  ASSERT_EQ(kept != nullptr, c.tunnelRouter);
  if (*configured) {
    // Compares pointers: a second router with equal overrides would not pass.
    EXPECT_EQ(kept, *configured) << "the tunnel keeps the configured router";
  } else if (kept) {
    EXPECT_TRUE(kept->overrides().empty()) << "a plain router has no overrides";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ConfiguredLocalRouterTest,
    ::testing::Values(
        ConfiguredCase{"with_overrides", kOneOverride, {}, true, true, 1, "", true},
        ConfiguredCase{"no_member", R"({"battery_saver":true})", {}, true, true, 0, "", true},
        ConfiguredCase{"null_member", R"({"local_dns":null})", {}, true, true, 0, "", true},
        ConfiguredCase{"not_json", "{", {}, true, true, 0, "", true},
        ConfiguredCase{"empty_features", "", {}, true, true, 0, "", true},
        ConfiguredCase{"bad_resolver", R"({"local_dns":[{"domain":"corp.lan","resolvers":["8.8.8.8"]}]})", {}, true,
                       false, 0, "local DNS requires private IPv4 resolvers", false},
        ConfiguredCase{"not_a_list", R"({"local_dns":{"domain":"corp.lan"}})", {}, true, false, 0,
                       "invalid local DNS rules", false},
        ConfiguredCase{"free_profile", kOneOverride, {.freeProfile = true}, true, false, 0, "", true},
        ConfiguredCase{"company_device", kOneOverride, {.companyDevice = true}, true, false, 0, "", false},
        ConfiguredCase{"company_device_plain", "", {.companyDevice = true}, true, false, 0, "", false},
        ConfiguredCase{"no_protector", kOneOverride, {}, false, false, 0, "", false}),
    [](const ::testing::TestParamInfo<ConfiguredCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korvel::core::localnet
