// A Draxo connect carrying the account's application routes, against the local HTTPS backend
// over real TLS and the fake runner channels: the presets stored for the account become the
// start's "app_routes" (this platform's programs only, exits still on the account), and once
// the tunnel is up the controller logs what the tunnel core says it holds.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "lib/log/capture.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;

class AppRoutesConnectTlsTest : public testing::ControllerTlsTest {
 protected:
  // The base comes first because its storage and executor are used below.
  void SetUp() override {
    ControllerTlsTest::SetUp();
    // When the base did not become active, the stores are left as they are.
    if (!active) return;
    DraxoIdentityStore::configure({.storage = storage});
    // Enrolment and profile cache are process-wide, so they start empty here; a profile kept from
    // an earlier test could otherwise change the course of this connect.
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({.memoryOnly = true});
    // The clock belongs to the fixture's executor, so this context must not outlive it;
    // releaseOwn() resets it.
    LocalStoreContext::set({.clock = &executor.clock(),
                            .localUtcOffset = [] { return std::chrono::minutes(0); },
                            .accountKey = [] { return std::optional<std::string>("1001"); },
                            .accountRevision = nullptr});
    ActiveServicesCacheService::instance().configure({.memoryOnly = true, .clock = &executor.clock()});
  }
  // Takes the executor's clock out of the cache and the store context, and clears the enrolment
  // for whichever test follows.
  void releaseOwn() override {
    ActiveServicesCacheService::instance().configure({.memoryOnly = true});
    LocalStoreContext::reset();
    DraxoEnrollment::reset();
  }

  // Captures from construction on, so lines logged during set-up are seen too.
  log::ScopedLogCapture logs;
};

// Three programs are stored and one route is expected. The package name is skipped as a program of
// another platform, and the "vpn" preset adds no entry although its program is a Windows path. The
// skipped count stays 1, so the mail program is not counted there.
TEST_F(AppRoutesConnectTlsTest, TheDraxoStartCarriesTheStoredPresetsRoutes) {
  ASSERT_TRUE(wait(AppRoutePresetStore::instance().save(
      {AppRoutePreset("games", "Games", {R"(C:\Games\game.exe)", "org.example.game"}, "direct", {}),
       AppRoutePreset("mail", "Mail", {R"(C:\Apps\mail.exe)"}, "vpn", {})})));
  // The fake core's answer to the status question. The controller logs it unchanged, so the same
  // text is looked for at the end.
  runner.draxo.appRoutesStatus = "apps=1 lookups=0 hinted=0 direct=0 fallback=0";
  const ActiveServicePtr service = serviceOf("1001");
  ASSERT_TRUE(service);

  ASSERT_TRUE(wait(MyVPN::connectService(service, VPNProtocolType::korvelDraxo, std::nullopt, true)))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");
  // The line may be logged after the connect has answered, so the loop is pumped until it appears,
  // for at most five seconds.
  pumpUntil([this] { return logs.containsFragment("route(s) to the tunnel core"); }, std::chrono::seconds(5));

  const auto* start = runner.draxo.lastCall("connect");
  ASSERT_NE(start, nullptr);
  // Asserted before the pointer is dereferenced in the comparison below.
  ASSERT_NE(start->argument("app_routes"), nullptr) << "the start carries no application routes";
  EXPECT_EQ(*start->argument("app_routes"),
            channels::EncodableValue(channels::EncodableMap{{R"(C:\Games\game.exe)", "direct"}}));
  EXPECT_TRUE(logs.containsFragment("[APP ROUTES] skipped 1 program preset(s) of another platform (windows here)"));
  EXPECT_TRUE(logs.containsFragment(
      "[APP ROUTES] handed 1 route(s) to the tunnel core, which holds: apps=1 lookups=0 hinted=0 direct=0 fallback=0"))
      << ::testing::PrintToString(logs.formatted());
  (void)wait(MyVPN::disconnect());
}

// Without routes the argument is absent, not an empty map, and the core is not asked for its
// routes.
TEST_F(AppRoutesConnectTlsTest, WithoutPresetsTheStartCarriesNoRoutesAndNothingIsAsked) {
  const ActiveServicePtr service = serviceOf("1001");
  ASSERT_TRUE(service);
  ASSERT_TRUE(wait(MyVPN::connectService(service, VPNProtocolType::korvelDraxo, std::nullopt, true)));
  // The condition is never met, so this pumps for the full 50 ms. A late status question gets time
  // to show up; checked at once, a count of 0 would prove little.
  pumpUntil([] { return false; }, std::chrono::milliseconds(50));
  const auto* start = runner.draxo.lastCall("connect");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->argument("app_routes"), nullptr);
  EXPECT_EQ(runner.draxo.callCount("appRoutesStatus"), 0u);
  (void)wait(MyVPN::disconnect());
}

}  // namespace
}  // namespace korvel::app
