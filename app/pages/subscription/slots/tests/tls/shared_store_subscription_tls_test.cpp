// Over real TLS against the local test backend: whether the account holds a shared store
// subscription is read from the current account's services in the active-services cache,
// and it locks the shared tariff's auto-renewal switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/caches/active_services_cache.h"

namespace korvel::app {
namespace {

// Builds just the fields these cases vary. Access defaults to "owner", so a row that leaves it out
// describes the account's own service.
json::Json service(const std::string& id, const std::string& tier, const std::string& billing,
                   const std::string& access = "owner") {
  return json::Json{{"id", id}, {"vpn_tier", tier}, {"billing_mode", billing}, {"access", access}};
}

class SharedStoreSubscriptionTlsTest : public subscription_testing::SubscriptionPageTlsTest {
 protected:
  // Goes through ActiveService::fromJson, so the cases are written as service records, and waits
  // until the save is finished before the caller reads the cache.
  void cache(const json::Json& records) {
    ActiveServiceList services;
    for (const json::Json& record : records) services.push_back(ActiveService::fromJson(record));
    toolkit::async::Future<void> saving = ActiveServicesCacheService::instance().save(std::move(services));
    ASSERT_TRUE(world().settle([&] { return saving.isReady(); }));
  }
};

TEST_F(SharedStoreSubscriptionTlsTest, HeldWhenTheCachedServicesHoldAnOwnSharedStoreSubscription) {
  world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"});
  ASSERT_TRUE(world().settle([&] { return world().isOpen(); }));
  SubscriptionPageState& page = world().page();
  // The lock under test concerns the shared tariff, so the tariff is set directly on the state
  // before the cases run.
  page.rebuild([&] { page._sharedTier = true; });

  struct Case {
    const char* name;
    json::Json services;
    bool held;
  };
  // The first row puts a personal service ahead of the matching one, so looking at the first
  // service alone would not pass. The next three rows each differ from the held record in one
  // respect: access, tier or billing mode.
  const std::vector<Case> cases = {
      {"an own shared store subscription", json::Json::array({service("1", "personal", "gateway"),
                                                              service("2", "shared", "subscription_apple")}),
       true},
      {"a guest's seat of one", json::Json::array({service("3", "shared", "subscription_apple", "guest")}), false},
      {"a personal store subscription", json::Json::array({service("4", "personal", "subscription_apple")}), false},
      {"a shared gateway subscription", json::Json::array({service("5", "shared", "subscription_gateway")}), false},
      {"no services", json::Json::array(), false},
  };
  // One page serves all the cases. As the held row comes first, the later rows also show that an
  // earlier true answer does not stick once the cache has changed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache(c.services);
    EXPECT_EQ(sharedStoreSubscriptionHeld(page), c.held);
    EXPECT_EQ(autoRenewalLocked(page), c.held) << "no upgrade on the web route: a held subscription locks renewal";
  }
}

}  // namespace
}  // namespace korvel::app
