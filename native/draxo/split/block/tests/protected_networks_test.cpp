// The backend's own addresses under block rules: the start options name them, no block
// rule refuses a flow to them, and nothing else is spared, not even the node's address.

#include "native/draxo/split/block/protected_networks.h"

#include "native/draxo/core/wire/code.h"
#include "native/draxo/split/block/block_index.h"
#include "native/draxo/split/block/blocked_log.h"
#include "native/draxo/split/dial/split_dialer.h"
#include "native/draxo/split/dial/tests/split_test_world.h"
#include "native/draxo/startopts/start_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::core::split {
namespace {

// The backend of the embedded world and its node, beside an address of neither.
constexpr const char* kBackend = "203.0.113.80";
constexpr const char* kNode = "203.0.113.10";
constexpr const char* kOther = "198.51.100.9";

std::optional<netstack::IpAddress> ip(const char* text) { return netstack::IpAddress::parse(text); }

class ProtectedNetworksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setSplitProtectedNetworks(startopts::protectedAddressesOption(R"({"protected_addresses":["203.0.113.80"]})"));
  }
  void TearDown() override {
    setSplitProtectedNetworks({});
    splitBlockedLog().clear();
  }
};

struct DialOutcome {
  bool connected = false;
  int code = -1;  // the protocol code the error carries, -1 for none
};

asio::awaitable<DialOutcome> dialOnce(std::shared_ptr<splitDialer> d, std::string address) {
  auto dialing = d->DialContext({}, "tcp", std::move(address), AppDestination{});
  auto got = co_await std::move(dialing);
  DialOutcome out;
  out.connected = static_cast<bool>(got);
  if (!got) {
    if (auto code = draxo::codeOf(got.error())) out.code = code->value();
  }
  co_return out;
}

TEST_F(ProtectedNetworksTest, OnlyTheAddressesOfTheStartOptionsAreProtected) {
  struct Case {
    const char* host;
    std::optional<netstack::IpAddress> address;
    bool protectedDestination;
  };
  const Case cases[] = {
      {kBackend, ip(kBackend), true},
      {"x.example", ip("::ffff:203.0.113.80"), true},  // IPv4-mapped as IPv4
      {kNode, ip(kNode), false},
      {"203.0.113.81", ip("203.0.113.81"), false},
      {kBackend, std::nullopt, false},  // a name is protected by its domain only
      {"korvelvpn.com", std::nullopt, true},
      {"API.KorvelVPN.com.", std::nullopt, true},
      {"notkorvelvpn.com", std::nullopt, false},
      {"korvelvpn.com.evil.example", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitProtected(c.host, c.address), c.protectedDestination) << c.host;
  }
  EXPECT_EQ(splitProtectedNetworks().size(), 1u);

  // The next start's options replace the list; without the member there is none.
  setSplitProtectedNetworks(startopts::protectedAddressesOption(R"({"battery_saver":true})"));
  EXPECT_FALSE(splitProtected(kBackend, ip(kBackend)));
  EXPECT_TRUE(splitProtectedNetworks().empty());
}

TEST_F(ProtectedNetworksTest, APlanThatBlocksOthersStillReachesTheBackendByAddress) {
  testing::World world;
  const Plan plan{0, "", {Route{{}, {"ads.example"}, "block"}}, "block"};
  auto d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, plan);
  d->setDirectNoIPv6(true);
  struct Case {
    std::string address;
    bool reached;
  };
  const Case cases[] = {
      {std::string(kBackend) + ":8443", true},
      {std::string(kNode) + ":22", false},
      {std::string(kOther) + ":443", false},
  };
  for (const Case& c : cases) {
    auto got = runtime::testing::start(world.rt, dialOnce(d, c.address));
    world.clock.runUntilIdle();
    ASSERT_TRUE(got.value()) << c.address;
    const auto calls = world.script->takeCalls();
    if (c.reached) {
      EXPECT_TRUE(got.value()->connected) << c.address;
      ASSERT_EQ(calls.size(), 1u) << c.address;
      EXPECT_EQ(calls[0].via, "tunnel") << c.address;
      EXPECT_EQ(calls[0].address, c.address);
    } else {
      EXPECT_FALSE(got.value()->connected) << c.address;
      EXPECT_EQ(got.value()->code, 9) << c.address;
      EXPECT_TRUE(calls.empty()) << c.address;
    }
  }
  const std::string events = splitBlockedLog().json();
  EXPECT_EQ(events.find(kBackend), std::string::npos) << events;
  EXPECT_NE(events.find(kOther), std::string::npos) << events;
}

}  // namespace
}  // namespace korvel::core::split
