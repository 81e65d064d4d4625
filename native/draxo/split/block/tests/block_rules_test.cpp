/*
 * Checks how a plan becomes a block index, which rule text a lookup returns, and which device ids
 * count as company ones. blockPlan() supplies a plan that mixes usable block entries with broken
 * ones and with rules for other destinations. The cases then read it through pattern().
 */
#include "native/draxo/split/block/block_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::core::split {
namespace {

std::optional<netstack::IpAddress> ip(const char* text) { return netstack::IpAddress::parse(text); }

Plan blockPlan() {
  Plan plan;
  plan.Rules.push_back(Route{{}, {"*.example.com"}, "direct"});
  plan.Rules.push_back(Route{{"10.9.0.0/16", "10.9.8.0/24", "bad/99"}, {"*.ads.example", "Bad..Domain"}, "block"});
  plan.Rules.push_back(Route{{"192.0.2.0/24"}, {"tracker.example"}, "block"});
  plan.Rules.push_back(Route{{}, {"video.example"}, "exit-7"});
  return plan;
}

TEST(BlockIndex, TakesOnlyUsableEntriesOfBlockRules) {
  const auto index = splitBlockIndex::fromPlan(blockPlan());
  EXPECT_FALSE(index.empty());
  struct Case {
    const char* host;
    std::optional<netstack::IpAddress> address;
    std::string rule;
  };
  const Case cases[] = {
      {"x.y.ads.example.", std::nullopt, "ads.example"},   // two labels below, trailing dot
      {"ADS.example", std::nullopt, "ads.example"},
      {"tracker.example", std::nullopt, "tracker.example"},
      {"www.tracker.example", std::nullopt, "tracker.example"},
      {"1.2.3.4", ip("10.9.8.7"), "10.9.8.0/24"},           // the longest prefix holding it
      {"1.2.3.4", ip("10.9.1.1"), "10.9.0.0/16"},
      {"h", ip("::ffff:192.0.2.9"), "192.0.2.0/24"},         // IPv4-mapped as IPv4
      {"video.example", std::nullopt, "video.example"},    // not a block rule: the host
      {"Bad..Domain", std::nullopt, "Bad..Domain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(index.pattern(c.host, c.address), c.rule) << c.host;
  }
}

TEST(BlockIndex, PlanWithoutUsableBlockEntriesIsEmpty) {
  Plan plan;
  // Neither entry is usable: "nonsense" is no network, and NormalizeDomain is expected to refuse
  // upper case instead of lowering it.
  plan.Rules.push_back(Route{{"nonsense"}, {"UPPER.example"}, "block"});
  plan.Rules.push_back(Route{{"10.0.0.0/8"}, {"a.example"}, "direct"});
  EXPECT_TRUE(splitBlockIndex::fromPlan(plan).empty());
}

TEST(SplitCompanyDevice, ExactlyThirtyTwoCharactersWithThePrefix) {
  struct Case {
    std::string id;
    bool company;
  };
  // The length is tested from both sides of 32, and the prefix in both cases and with a wrong
  // first character.
  const Case cases[] = {
      {"c0b0c0b0" + std::string(24, 'a'), true},
      {"C0B0C0B0" + std::string(24, '1'), true},
      {"c0b0c0b0" + std::string(23, 'a'), false},  // 31 characters
      {"c0b0c0b0" + std::string(25, 'a'), false},  // 33 characters
      {"a0b0c0b0" + std::string(24, 'a'), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCompanyDevice(c.id), c.company) << c.id;
}

}  // namespace
}  // namespace korvel::core::split
