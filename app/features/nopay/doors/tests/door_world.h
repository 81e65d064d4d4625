#pragma once

// What the door tests share: the test settings' parent domains and built-in hosts, a trust
// rule over a domain configuration the test fills, and a door list over memory preferences
// and fake secure storage on virtual time.

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/doors/door/nopay_door_trust.h"
#include "app/features/nopay/doors/list/nopay_door_list.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app::testing {

inline NopayDoorSettings testDoorSettings() {
  NopayDoorSettings s;
  s.siteDomain = "site.test";
  s.apiDomain = "api2.test";
  s.labels = {"gate1", "gate2"};
  s.txtRecordName = "_doors.site.test";
  return s;
}

inline Door serverDoor(std::string host, std::optional<std::string> pin = std::nullopt, std::int64_t id = 1) {
  Door d = Door::fromHost(host);
  d.id = id;
  d.ip = "192.0.2.7";
  d.spkiSha256 = std::move(pin);
  return d;
}

class DoorWorldTest : public AppLoopTest {
 protected:
  std::shared_ptr<NopayDoorList> makeList(bool withSecureStorage = true) {
    return NopayDoorList::create({.trust = trust,
                                  .preferences = [] { return Preferences::getInstance(); },
                                  .secureStorage = withSecureStorage ? secure : nullptr,
                                  .clock = &clock});
  }
  std::vector<std::string> hostsOf(const std::vector<Door>& doors) {
    std::vector<std::string> out;
    for (const Door& d : doors) out.push_back(d.host);
    return out;
  }
  std::optional<std::string> storedCache() {
    auto prefs = await(Preferences::getInstance());
    return prefs->getString(NopayDoorList::kCacheKey);
  }

  toolkit::async::Executor::Scope scope{executor};
  std::vector<std::string> configured;
  std::shared_ptr<const NopayDoorTrust> trust =
      std::make_shared<NopayDoorTrust>(testDoorSettings(), [this] { return configured; });
  std::shared_ptr<plugins::FakeSecureStorage> secure = std::make_shared<plugins::FakeSecureStorage>(executor);
};

}  // namespace korvel::app::testing
