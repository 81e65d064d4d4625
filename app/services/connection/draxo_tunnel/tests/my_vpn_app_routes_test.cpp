// The application routes a Draxo start of a service takes: from the user's presets or the
// service's shared presets, to exits still on the account, programs this machine names only.

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using Routes = std::map<std::string, std::string>;

ActiveServicePtr service(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

// Both are Windows paths in raw literals, so the backslashes stand as written and match the keys
// of the route map exactly.
const char* kGame = R"(C:\Games\game.exe)";
const char* kMail = R"(C:\Apps\mail.exe)";

class AppRouteExitsTest : public testing::AppLoopTest {
 protected:
  // The members, the executor scope among them, are initialised before this body runs, so the
  // stores are configured with that scope in place.
  AppRouteExitsTest() {
    // Each test gets a new in-memory storage, so preferences written by one test do not reach the
    // next.
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    LocalStoreContext::set({.clock = &clock,
                            .localUtcOffset = [] { return std::chrono::minutes(0); },
                            .accountKey = [] { return std::optional<std::string>("owner-1"); },
                            .accountRevision = nullptr});
    // The cache is a process-wide instance and now holds a pointer to this fixture's clock, as
    // does the store context above.
    ActiveServicesCacheService::instance().configure({.memoryOnly = true, .clock = &clock,
                                                      .session = &MyApiAccountClient::instance()});
    MyAPI::accountRevision().raise();  // no list is known for this account yet
  }
  ~AppRouteExitsTest() override {
    // Configures the cache again without the clock pointer, and the next line resets the store
    // context, before the fixture's clock is destroyed.
    ActiveServicesCacheService::instance().configure({.memoryOnly = true});
    LocalStoreContext::reset();
  }

  // A failed ASSERT in a helper returns from the helper alone; the test goes on and then fails at
  // its route comparison.
  void savePresets(std::vector<AppRoutePreset> presets) {
    ASSERT_TRUE(await(AppRoutePresetStore::instance().save(std::move(presets))));
  }
  // Saving replaces the list: an id left out of a later call counts as gone from the account. The
  // services carry nothing but their ids.
  void cacheServices(const std::vector<std::string>& ids) {
    ActiveServiceList list;
    for (const std::string& id : ids) list.push_back(service(R"({"id":")" + id + "\"}"));
    settle(ActiveServicesCacheService::instance().save(std::move(list)));
  }
  Routes exitsFor(const ActiveServicePtr& s) { return await(MyVPN::appRouteExitsFor(s)); }

  toolkit::async::Executor::Scope scope{executor};
};

// A JSON fragment without braces, so callers end their own text with a comma and close the object
// after it. In the raw literal the doubled backslash is JSON's escape, so the parsed program is
// C:\Shared\tool.exe.
const std::string kSharedPresets =
    R"("shared_app_presets":[{"id":"s","packages":["C:\\Shared\\tool.exe"],"destination":"direct"}])";

// An unknown list and a list without the exit are different states: the first keeps the route to
// "1002", the second drops it.
TEST_F(AppRouteExitsTest, ARouteToAnExitThatLeftTheAccountIsDroppedItsDirectRoutesStay) {
  savePresets({AppRoutePreset("a", "A", {kGame}, "direct", {}), AppRoutePreset("b", "B", {kMail}, "1002", {})});
  const ActiveServicePtr own = service(R"({"id":"1001"})");
  EXPECT_EQ(exitsFor(own), (Routes{{kGame, "direct"}, {kMail, "1002"}})) << "no list yet: every route is kept";
  cacheServices({"1001", "1003"});
  EXPECT_EQ(exitsFor(own), (Routes{{kGame, "direct"}}));
  // With "1002" listed again its route returns without a new save of the presets, so the drop
  // affects the answer and not what is stored.
  cacheServices({"1001", "1002"});
  EXPECT_EQ(exitsFor(own), (Routes{{kGame, "direct"}, {kMail, "1002"}}));
}

// The owned service is asked before and after the save, because the save alone moves it from the
// shared presets to the user's.
TEST_F(AppRouteExitsTest, SharedPresetsOfAGuestServiceWinTheOwnersOnlyWhenTheUserHasNone) {
  const ActiveServicePtr guest = service(R"({"id":"2001","access":"guest","split_tunneling":true,)" + kSharedPresets + "}");
  const ActiveServicePtr owned = service(R"({"id":"2002","split_tunneling":true,)" + kSharedPresets + "}");
  const Routes shared{{R"(C:\Shared\tool.exe)", "direct"}};
  EXPECT_EQ(exitsFor(owned), shared) << "the user has no presets";
  savePresets({AppRoutePreset("a", "A", {kGame}, "direct", {})});
  EXPECT_EQ(exitsFor(guest), shared) << "a guest service always takes its shared presets";
  EXPECT_EQ(exitsFor(owned), (Routes{{kGame, "direct"}}));
  // The user's preset for the game is still stored here, so the empty answer also shows that a
  // guest service does not fall back to it.
  const ActiveServicePtr noSplit = service(R"({"id":"2003","access":"guest",)" + kSharedPresets + "}");
  EXPECT_TRUE(exitsFor(noSplit).empty()) << "a guest service without split tunnelling gets none";
}

// Both sources are filled and split tunnelling is on, so the corporate access alone accounts for
// the empty answer.
TEST_F(AppRouteExitsTest, ACompanyServiceGetsNoRoutes) {
  savePresets({AppRoutePreset("a", "A", {kGame}, "direct", {})});
  EXPECT_TRUE(exitsFor(service(R"({"id":"3001","access":"corporate","split_tunneling":true,)" + kSharedPresets + "}"))
                  .empty());
}

TEST_F(AppRouteExitsTest, ProgramsOfAnotherPlatformAreSkippedAndCounted) {
  // One preset with three programs: the package name has no absolute path and is left out, which
  // makes the count of 1 in the log, while its two neighbours keep their routes.
  savePresets({AppRoutePreset("a", "A", {kGame, "/usr/bin/firefox", "org.telegram.messenger"}, "direct", {})});
  // The runner of this build lists programs by their absolute paths, so those stay too.
  EXPECT_EQ(exitsFor(service(R"({"id":"1001"})")), (Routes{{kGame, "direct"}, {"/usr/bin/firefox", "direct"}}));
  EXPECT_TRUE(logs.contains("[APP ROUTES] skipped 1 program preset(s) of another platform (windows here)"))
      << ::testing::PrintToString(logs.formatted());
}

}  // namespace
}  // namespace korvel::app
