#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/features/nopay/engine/memories/nopay_ipv6_tracker.h"

namespace korvel::app {
namespace {

NopayConnect connect(std::optional<NopayIpv6State> ipv6, std::optional<std::int64_t> statusTrial = std::nullopt) {
  json::Json data = {{"request_id", "c1"}, {"envelope", {{"payload", "p"}, {"signature", "s"}}}};
  if (ipv6) data["ipv6"] = {{"available", ipv6->available}, {"enabled", ipv6->enabled}};
  if (statusTrial) data["status"] = {{"trial_id", *statusTrial}, {"state", "active"}};
  return NopayConnect::fromJson(data);
}

std::shared_ptr<const TrialStatus> status(std::int64_t trialId, std::optional<NopayIpv6State> ipv6) {
  json::Json data = {{"trial_id", trialId}, {"state", "active"}};
  if (ipv6) data["ipv6"] = {{"available", ipv6->available}, {"enabled", ipv6->enabled}};
  return std::make_shared<const TrialStatus>(TrialStatus::fromJson(data));
}

constexpr NopayIpv6State kOn{.available = true, .enabled = true};
constexpr NopayIpv6State kOff{.available = true, .enabled = false};
constexpr NopayIpv6State kNone{.available = false, .enabled = true};

TEST(Ipv6TrackerTest, ConnectionsSetTheProfileAndStatusesOnlyTheState) {
  NopayIpv6Tracker tracker;
  const NopayConnect up = connect(kOn);
  EXPECT_EQ(tracker.track(5, &up, nullptr), (NopayIpv6Tracker::Save{5, {kOn, true}}));
  EXPECT_EQ(tracker.track(5, &up, nullptr), std::nullopt) << "a connection is looked at once";

  const auto off = status(5, kOff);
  EXPECT_EQ(tracker.track(5, &up, off), (NopayIpv6Tracker::Save{5, {kOff, true}})) << "the profile stays";
  EXPECT_EQ(tracker.track(5, &up, off), std::nullopt);
  const auto other = status(6, kOn);
  EXPECT_EQ(tracker.track(5, &up, other), std::nullopt) << "another trial's status";
  EXPECT_EQ(tracker.state(), kOff);

  const NopayConnect unavailable = connect(kNone);
  EXPECT_EQ(tracker.track(5, &unavailable, other), (NopayIpv6Tracker::Save{5, {kNone, false}}))
      << "no IPv6 in a profile the server could not give it";

  const NopayConnect foreign = connect(kOn, 9);
  EXPECT_EQ(tracker.track(5, &foreign, other), std::nullopt) << "a connection whose status is another trial's";

  EXPECT_EQ(tracker.track(6, nullptr, nullptr), std::nullopt);
  EXPECT_FALSE(tracker.state()) << "a new trial forgets the old facts";
  EXPECT_FALSE(tracker.profile());
}

TEST(Ipv6TrackerTest, StatusFactsWaitForAKnownProfileOrARecall) {
  NopayIpv6Tracker tracker;
  EXPECT_EQ(tracker.track(5, nullptr, status(5, kOn)), std::nullopt) << "nothing known of the profile yet";
  EXPECT_EQ(tracker.recalled(4, NopayIpv6Recall{kOff, false}), std::nullopt) << "a recall for an older trial";
  EXPECT_EQ(tracker.recalled(5, NopayIpv6Recall{kOff, false}), (NopayIpv6Tracker::Save{5, {kOn, false}}))
      << "the recall fills only what is unknown";
  EXPECT_EQ(tracker.track(5, nullptr, status(5, kOff)), (NopayIpv6Tracker::Save{5, {kOff, false}}));
}

}  // namespace
}  // namespace korvel::app
