/*
 * Checks how a link record is read from a JSON answer: trimming, the conversion of numbers and
 * ids, the device list, and the values derived or defaulted when keys are absent.
 */
#include "app/models/rire_sub_link.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

using json::Json;

TEST(RireSubLink, ReadsTheLinkAndItsDevices) {
  const RireSubLink link = RireSubLink::fromJson(Json::parse(R"({
    "rire_url": " https://sub.test/s/abc ", "rire_deeplink": "rire://add/https://sub.test/s/abc?x=1",
    "token": "abc", "token_version": "4", "hwid_limit": 3, "hwid_used": 5,
    "devices": [{"id": 77, "name": "Pixel", "platform": "android", "last_seen_at": "2026-12-01T10:00:00Z"},
                "not a device", {"hwid": "h-2"}],
    "routes_summary": "NL + DE", "service_id": 1001, "sub_url": "https://sub.test/raw",
    "multi_route_x2": true, "can_upgrade_x2": "true"})"));
  EXPECT_EQ(link.rireUrl(), "https://sub.test/s/abc");
  EXPECT_EQ(link.rireDeeplink(), "rire://add/https://sub.test/s/abc?x=1");
  EXPECT_EQ(link.token(), "abc");
  // A number sent as text is converted, here "4" to 4.
  EXPECT_EQ(link.tokenVersion(), 4);
  EXPECT_EQ(link.hwidLimit(), 3);
  EXPECT_EQ(link.hwidUsed(), 5) << "the answer's own count wins";
  ASSERT_EQ(link.devices().size(), 2u) << "elements that are not objects are left out";
  // The device id 77 was sent as a number and is kept as text.
  EXPECT_EQ(link.devices()[0], (RireSubLinkDevice{"77", "Pixel", "android", "2026-12-01T10:00:00Z"}));
  // A device without an id takes its hwid instead.
  EXPECT_EQ(link.devices()[1].id, "h-2");
  EXPECT_EQ(link.routesSummary(), "NL + DE");
  EXPECT_EQ(link.serviceId(), "1001");
  EXPECT_EQ(link.subUrl(), "https://sub.test/raw");
  EXPECT_TRUE(link.multiRouteX2());
  EXPECT_FALSE(link.canUpgradeX2()) << "only the literal true sets a flag";
}

TEST(RireSubLink, DefaultsForWhatIsAbsent) {
  const RireSubLink link = RireSubLink::fromJson(
      Json::parse(R"({"rire_url": "https://sub.test/s/q", "devices": [{"id": "a"}, {"id": "b"}], "token_version": null})"));
  EXPECT_EQ(link.rireDeeplink(), "rire://add/https://sub.test/s/q");
  // A null version counts as absent, and the default is 1.
  EXPECT_EQ(link.tokenVersion(), 1);
  EXPECT_EQ(link.hwidUsed(), 2) << "without a count: the number of devices";
  EXPECT_EQ(link.token(), "");

  // An array at the root is not an error. It reads as a record without keys, so the built deeplink
  // is the bare prefix.
  const RireSubLink empty = RireSubLink::fromJson(Json::array());
  EXPECT_EQ(empty.rireUrl(), "");
  EXPECT_EQ(empty.rireDeeplink(), "rire://add/");
  EXPECT_EQ(empty.tokenVersion(), 1);
  EXPECT_TRUE(empty.devices().empty());
}

}  // namespace
}  // namespace korvel::app
