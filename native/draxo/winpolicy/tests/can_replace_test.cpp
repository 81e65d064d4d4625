#include "native/draxo/winpolicy/can_replace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace korvel::core::winpolicy {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

const time::WallTime kNow = time::fromUnixMillis(1'800'000'000'000);

Profile running() {
  return {.DeviceID = "dev-1",
          .PublicKey = "ssh-ed25519 AAAA",
          .TunnelIPv6 = "fd00::2",
          .Carriers = {"198.51.100.1:22", "198.51.100.2:443"},
          .ExpiresAt = kNow + hours(2),
          .RoutingSHA256 = "aa"};
}

struct Case {
  std::string name;
  std::function<void(Profile& current, Profile& next)> change;
  bool want;
};

class CanReplaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(CanReplaceTest, Decides) {
  Profile current = running();
  Profile next = running();
  next.ExpiresAt = current.ExpiresAt + hours(24);
  GetParam().change(current, next);
  EXPECT_EQ(CanReplace(current, next, kNow), GetParam().want);
}

const std::vector<Case> kCases = {
    {"later_expiry", [](Profile&, Profile&) {}, true},
    {"equal_expiry", [](Profile& c, Profile& n) { n.ExpiresAt = c.ExpiresAt; }, true},
    {"one_second_earlier", [](Profile& c, Profile& n) { n.ExpiresAt = c.ExpiresAt - seconds(1); }, false},
    {"already_expired",
     [](Profile& c, Profile& n) {
       c.ExpiresAt = kNow - hours(2);
       n.ExpiresAt = kNow - hours(1);
     },
     false},
    {"expires_exactly_now",
     [](Profile& c, Profile& n) {
       c.ExpiresAt = kNow - hours(1);
       n.ExpiresAt = kNow;
     },
     false},
    {"empty_device_id_both", [](Profile& c, Profile& n) { c.DeviceID = n.DeviceID = ""; }, false},
    {"other_device", [](Profile&, Profile& n) { n.DeviceID = "dev-2"; }, false},
    {"other_key", [](Profile&, Profile& n) { n.PublicKey = "ssh-ed25519 BBBB"; }, false},
    {"both_keys_empty", [](Profile& c, Profile& n) { c.PublicKey = n.PublicKey = ""; }, true},
    {"other_tunnel_address", [](Profile&, Profile& n) { n.TunnelIPv6 = "fd00::3"; }, false},
    {"carriers_reordered", [](Profile&, Profile& n) { n.Carriers = {"198.51.100.2:443", "198.51.100.1:22"}; }, true},
    {"carrier_replaced", [](Profile&, Profile& n) { n.Carriers[1] = "203.0.113.9:443"; }, false},
    {"carrier_added", [](Profile&, Profile& n) { n.Carriers.push_back("203.0.113.9:443"); }, false},
    {"carrier_duplicated_in_place_of_another",
     [](Profile&, Profile& n) { n.Carriers = {"198.51.100.1:22", "198.51.100.1:22"}; }, false},
    {"routing_digest_alone", [](Profile&, Profile& n) { n.RoutingSHA256 = "bb"; }, true},
};

INSTANTIATE_TEST_SUITE_P(Table, CanReplaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::core::winpolicy
